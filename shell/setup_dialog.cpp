// The set-up dialog offered when the program starts on a folder without the
// system's tables.
#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/runtime.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "framework/tvget.h"
#include "platform/ui/uiport.h"
#include "shell/setup.h"

namespace rv {

// Lets the user prepare a data folder that has none of the set-up tables. It returns true at once
// when needsSetup finds a table already there, and false when there is no user interface to ask
// with. The Criar button checks the company's name, then the two passwords, and hands them to
// setupDataFolder, which does the work and refuses what it cannot store. A refused entry leaves
// the dialog open for correction, and a failure that has already made tables closes it.
bool offerSetup(const std::string& folder) {
    if (!needsSetup(folder)) return true;
    if (!rt().ui) return false;

    QDialog dlg(rt().OTELAO);
    dlg.setObjectName("SETUP");
    dlg.setWindowTitle(toQ("Nova pasta de dados"));
    auto* lay = new QVBoxLayout(&dlg);
    auto* text = new QLabel(toQ("A pasta "_cp + folder +
                                " não tem as tabelas do sistema.\n"
                                "Preparar uma nova pasta de dados com o usuário MANAGER?"_cp),
                            &dlg);
    text->setObjectName("TEXTO");
    lay->addWidget(text);
    auto* grid = new QGridLayout;
    // The company's name: what letterheads and receipts print.
    auto* company = new QLineEdit(&dlg);
    company->setObjectName("EMPRESA");
    // The same limit as kCompanyWidth in setupDataFolder, which checks the length again; the two
    // must change together.
    company->setMaxLength(50);
    lookLikeHouseField(*company);
    grid->addWidget(new QLabel(toQ("Nome da empresa "), &dlg), 0, 0);
    grid->addWidget(company, 0, 1);
    auto* pwd = new QLineEdit(&dlg);
    auto* pwd2 = new QLineEdit(&dlg);
    for (auto* e : {pwd, pwd2}) {
        e->setEchoMode(QLineEdit::Password);
        // Matches the 1 to 5 characters that setupDataFolder accepts for the MANAGER's password.
        e->setMaxLength(5);
        lookLikeHouseField(*e);
    }
    pwd->setObjectName("SENHA");
    pwd2->setObjectName("SENHA2");
    grid->addWidget(new QLabel(toQ("Senha do MANAGER (1 a 5 caracteres) "), &dlg), 1, 0);
    grid->addWidget(pwd, 1, 1);
    grid->addWidget(new QLabel(toQ("Repita a senha "), &dlg), 2, 0);
    grid->addWidget(pwd2, 2, 1);
    lay->addLayout(grid);
    // A key beyond what is stored is refused visibly, never dropped in silence.
    auto* limit = new QLabel(toQ("A senha tem no máximo 5 caracteres."_cp), &dlg);
    limit->setObjectName("LIMITE");
    limit->setStyleSheet("QLabel { color: rgb(176,0,0); }");
    limit->hide();
    lay->addWidget(limit);
    QObject::connect(company, &QLineEdit::inputRejected, &dlg, [] { QApplication::beep(); });
    for (auto* e : {pwd, pwd2}) {
        QObject::connect(e, &QLineEdit::inputRejected, &dlg, [limit] {
            QApplication::beep();
            limit->show();
        });
        QObject::connect(e, &QLineEdit::textEdited, &dlg, [limit, e] {
            // The notice goes away once there is room for another key: at 5 characters it stays,
            // at 4 it is hidden.
            if (e->text().size() < e->maxLength()) limit->hide();
        });
    }
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(toQ("&Criar"), &dlg);
    auto* quit = new QPushButton(toQ("&Sair"), &dlg);
    buttons->addWidget(ok);
    buttons->addWidget(quit);
    lay->addLayout(buttons);

    QObject::connect(quit, &QPushButton::clicked, &dlg, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, &dlg, [&] {
        std::string name;
        if (!fromQStrict(company->text(), name)) {
            rt().ui->inform("O nome da empresa tem caracteres que o sistema não guarda."_cp, "Atenção"_cp);
            company->setFocus();
            return;
        }
        // Stricter than setupDataFolder, which takes a blank name and leaves the company lines
        // blank, as runInit allows.
        if (isBlank(name)) {
            rt().ui->inform("Informe o nome da empresa."_cp, "Atenção"_cp);
            company->setFocus();
            return;
        }
        std::string a, b;
        if (!fromQStrict(pwd->text(), a) || !fromQStrict(pwd2->text(), b)) {
            rt().ui->inform("A senha tem caracteres que o sistema não guarda."_cp, "Atenção"_cp);
            return;
        }
        // Compared as typed, before setupDataFolder turns the password to upper case, so "abc" and
        // "ABC" do not match here. Two empty passwords do match; setupDataFolder then refuses
        // them, and the dialog stays open because nothing was made.
        if (a != b) {
            rt().ui->inform("As senhas não conferem."_cp, "Atenção"_cp);
            pwd->clear();
            pwd2->clear();
            pwd->setFocus();
            return;
        }
        std::string error;
        if (!setupDataFolder(folder, a, &error, name)) {
            rt().ui->inform(error, "Atenção"_cp);
            if (!needsSetup(folder)) dlg.reject();  // something was made: do not try again here
            return;
        }
        dlg.accept();
    });
    // The folder is looked at again, so an accepted dialog counts only if at least one set-up
    // table is really there.
    return rt().ui->runDialog(dlg) == QDialog::Accepted && !needsSetup(folder);
}

}  // namespace rv
