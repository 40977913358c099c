#include "shell/setup.h"


#include <filesystem>
#include <iostream>

#include "framework/settings.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "platform/dbf/table.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/files/syserror.h"
#include "platform/sys/terminal.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "shell/login_password.h"

namespace rv {

namespace fs = std::filesystem;

const std::vector<std::pair<std::string, std::string>>& optionCodes() {
    static const std::vector<std::pair<std::string, std::string>> codes = {
        {"01", "CADASTROS E CONSULTAS"},
        {"14", "CADASTRO DE FORNECEDORES (ANTIGO)"},
        {"15", "MANUTENCAO DE INDICES DE REAJUSTE"},
        {"16", "CADASTRO DE CLIENTES (ANTIGO)"},
        {"19", "CADASTRO DE BANCOS"},
        {"20", "PLANO DE CONTAS E SETORES"},
        {"21", "SALDOS BANCARIOS"},
        {"25", "CLASSIFICAR TABELAS"},
        {"27", "CONSULTA DE INDICES DE REAJUSTE"},
        {"28", "DOLAR E FECHAMENTO MENSAL"},
        {"34", "RELACAO DE FORNECEDORES"},
        {"35", "RELACAO DE CLIENTES E DEMONSTRATIVOS"},
        {"36", "RELATORIOS DE CONTAS"},
        {"37", "PENDENCIAS"},
        {"38", "TABELA DO DOLAR"},
        {"39", "LANCAMENTOS AUTOMATICOS"},
        {"40", "ETIQUETAS"},
        {"41", "NOTAS FISCAIS E RECIBOS"},
        {"42", "BOLETOS E INTERFACE"},
        {"51", "INCLUIR CONTAS A PAGAR"},
        {"52", "ALTERAR CONTAS A PAGAR"},
        {"53", "BAIXAR CONTAS A PAGAR"},
        {"54", "INCLUIR CONTAS A RECEBER"},
        {"55", "ALTERAR CONTAS A RECEBER"},
        {"56", "BAIXAR CONTAS A RECEBER"},
        {"60", "TELA CONTAS A PAGAR"},
        {"61", "TELA CONTAS A RECEBER"},
        {"99", "PESQUISA POR VALOR"},
    };
    return codes;
}

const std::vector<std::string>& oneShotMarkers() {
    static const std::vector<std::string> m = {"QVACSU", "QVACC11", "QVXXS", "QVACC4",
                                               "QVACII", "QVACC3", "QVAXX", "QVACCC",
                                               "QVAC",   "QVSEG2", "QVACQV"};
    return m;
}

namespace {

// The width of the company lines of the parameter records.
constexpr std::size_t kCompanyWidth = 50;

std::string slash(std::string f) {
    if (!f.empty() && f.back() != '/') f += '/';
    return f;
}

// A table that a set-up would replace, or that the system makes itself once
// it runs: the folder is in use. Tables of an installation's own (the top
// bar, the manual, ...) and of the shared product may already lie there and
// are left alone.
bool holdsSystemTables(const std::string& folder) {
    for (const auto& t : schema::allTables()) {
        const bool ours = t.origin == schema::Origin::Installed || t.origin == schema::Origin::OnDemand;
        if (ours && t.place == schema::Place::Data && fileExists(slash(folder) + t.fileName())) return true;
    }
    return false;
}

// The typed password as the login keeps it: upper case, 1 to 5 characters.
bool managerPassword(const std::string& typed, std::string& out, std::string* error) {
    std::string p = upper(typed);
    while (!p.empty() && p.back() == ' ') p.pop_back();
    if (p.empty() || p.size() > 5) {
        if (error) *error = "A senha do MANAGER deve ter de 1 a 5 caracteres.";
        return false;
    }
    out = p;
    return true;
}

// The top bar of a new folder: the screens without a menu entry that a
// user needs from the first day (the mail account, which the mail
// sender's messages point to as "Acesso a Internet"; the monthly closing).
void writeTopBar(const std::string& folder) {
    const schema::TableDef* layout = schema::findTable("QVTOPBAR");
    if (!layout || fileExists(folder + layout->fileName())) return;
    schema::createTable(*layout, folder);
    auto t = dbf::Table::open(schema::fileIn(folder, "QVTOPBAR", ".DBF"), dbf::OpenMode::Exclusive);
    for (const auto& [message, action] : {std::pair{"Acesso a Internet", "SEG900SM()"},
                                          std::pair{"Fechamento Mensal", "DXO350()"}}) {
        if (!t->appendBlank()) throw std::runtime_error("QVTOPBAR");
        t->setText("MENS_T", message);
        t->setText("ACAO_T", action);
    }
    t->close();
}

// The company lines of a parameter record just appended: the name in the
// lines the letterheads and receipts print it from.
void writeCompany(dbf::Table& par, const std::string& company) {
    for (const char* line : {"CA1", "CA5"})
        if (par.hasField(line)) par.setText(line, company);
}

void writeSetupRecords(const std::string& folder, const std::string& password, const std::string& company) {
    using dbf::OpenMode;
    using dbf::Table;
    {
        auto par = Table::open(schema::fileIn(folder, "DXOPAR", ".DBF"), OpenMode::Exclusive);
        if (!par->appendBlank()) throw std::runtime_error("DXOPAR");
        writeCompany(*par, company);
        par->setInt("COC", 0);
        par->setInt("SUB", 0);
        par->setText("AUT", "01/" + rt().QVDATE().substr(3));
        par->setNumber("ETIL1", "3.5");
        par->close();
    }
    {
        auto des = Table::open(schema::fileIn(folder, "SEGDES", ".DBF"), OpenMode::Exclusive);
        for (const auto& [cod, text] : optionCodes()) {
            if (!des->appendBlank()) throw std::runtime_error("SEGDES");
            des->setText("COD", cod);
            des->setText("DES", text);
        }
        des->close();
    }
    {
        auto usu = Table::open(schema::fileIn(folder, "SEGUSU", ".DBF"), OpenMode::Exclusive);
        const StoredPassword st = storedPasswordFields(password, passwordScheme());
        if (!usu->appendBlank()) throw std::runtime_error("SEGUSU");
        usu->setText("USU", "MANAGER");
        usu->setText("SEN", st.SEN);
        usu->setInt("CTR_USU", st.CTR_USU);
        usu->setText("HSH", st.HSH);
        usu->close();
    }
    {
        // The administrator holds every option: the entry screens look the
        // rights up for MANAGER too (including, paying, settling).
        auto opc = Table::open(schema::fileIn(folder, "SEGOPC", ".DBF"), OpenMode::Exclusive);
        for (const auto& [cod, text] : optionCodes()) {
            if (!opc->appendBlank()) throw std::runtime_error("SEGOPC");
            opc->setText("USU", "MANAGER");
            opc->setText("COD", cod);
        }
        opc->close();
    }
    // The indexes of the tables just written.
    for (const char* file : {"SEGDES", "SEGUSU", "SEGOPC"}) {
        const auto* layout = schema::findTable(file);
        auto t = Table::open(schema::fileIn(folder, file, ".DBF"), OpenMode::Exclusive);
        for (const auto& i : layout->indexes)
            if (auto p = schema::buildIndexFile(*t, schema::fileIn(folder, i.tag, ".NTX"), i.key))
                throw std::runtime_error(i.tag + ": " + p->message);
        t->close();
    }
}

}  // namespace

bool needsSetup(const std::string& folder) {
    for (const auto* t : schema::setupTables())
        if (fileExists(slash(folder) + t->fileName())) return false;
    return true;
}

std::string resetSecretFolder(const std::string& folderArg) {
    return slash(absolutePath(fs::path(folderArg)).lexically_normal().string());
}

bool setupDataFolder(const std::string& folderArg, const std::string& typed, std::string* error,
                     const std::string& companyTyped) {
    std::string password;
    if (!managerPassword(typed, password, error)) return false;
    const std::string company = upper(alltrim(companyTyped));
    if (company.size() > kCompanyWidth) {
        if (error) *error = "O nome da empresa tem no máximo 50 caracteres."_cp;
        return false;
    }
    if (folderArg.empty()) {
        if (error) *error = "Informe a pasta de dados.";
        return false;
    }
    const std::string folder = slash(folderArg);
    const fs::path bare = fs::path(folder).parent_path();  // without the trailing separator
    const FileStat there = statFile(bare);
    if (there.exists && !there.folder) {
        if (error) *error = "\"" + folderArg + "\" não é uma pasta."_cp;
        return false;
    }
    if (!there.exists) {
        try {
            makeFolders(bare);
        } catch (const FileError& e) {
            // The nearest folder that exists tells a refusal from another failure.
            fs::path up = bare.parent_path();
            while (!up.empty() && up != up.parent_path() && !statFile(up).exists) up = up.parent_path();
            const std::string why = e.what();
            const std::size_t colon = why.rfind(": ");
            if (error)
                *error = !up.empty() && !canWriteIn(up.string())
                             ? noPermissionText(folderArg)
                             : "Não foi possível criar a pasta "_cp + folderArg + ": " +
                                   (colon == std::string::npos ? why : why.substr(colon + 2)) + ".";
            return false;
        }
    }
    if (!canWriteIn(bare.string())) {
        if (error) *error = noPermissionText(folderArg);
        return false;
    }
    if (holdsSystemTables(folder)) {
        if (error)
            *error = "A pasta "_cp + folderArg +
                     " já tem tabelas do sistema; nada foi feito."_cp;
        return false;
    }
    try {
        // The system's tables, and the shared product's registers that the
        // screens look for in the data folder while it has no marker
        // QVZELVO; a register already there is the shared product's own.
        std::vector<std::string> otherParams;
        for (const auto* t : schema::newFolderTables()) {
            if (t->origin == schema::Origin::SharedProduct && fileExists(folder + t->fileName())) continue;
            schema::createTable(*t, folder);
            if (t->alias == "PARAM" && t->file != "DXOPAR") otherParams.push_back(t->file);
        }
        writeSetupRecords(folder, password, company);
        writeTopBar(folder);
        // Every other parameter table made here gets its one record (the
        // company lines, the rest blank: the registers fall back to their
        // defaults), so the code counters and the registers' defaults find
        // it, and the receipts print the company.
        for (const auto& file : otherParams) {
            auto par = dbf::Table::open(schema::fileIn(folder, file, ".DBF"), dbf::OpenMode::Exclusive);
            if (!par->appendBlank()) throw std::runtime_error(file);
            writeCompany(*par, company);
            par->close();
        }

        // The secret behind the administrator's reset code, made here and
        // never shown: in the private settings of whoever made the folder,
        // never in the shared folder, which every workstation user can read.
        setPrivateSettingFor(resetSecretFolder(folderArg), kSettingResetSecret, newResetSecret());

        // Last: a new folder has nothing for the one-shot corrections to do.
        for (const auto& m : oneShotMarkers()) replaceHostFile(hostPath(folder + m), "");
    } catch (const std::exception& e) {
        if (error) *error = "Falha ao preparar a pasta "_cp + folderArg + ": " + e.what();
        return false;
    }
    return true;
}

namespace {

std::string utf8(const std::string& cp) { return cp1252ToUtf8(cp); }

// One line from `in`; without echo when it is the terminal.
bool readSecretLine(std::istream& in, std::ostream& err, const std::string& prompt, bool tty,
                    std::string& line) {
    if (tty) err << prompt << std::flush;
    bool ok;
    {
        sys::EchoOff quiet(tty);
        ok = static_cast<bool>(std::getline(in, line));
    }
    if (tty) err << "\n";
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return ok;
}

}  // namespace

int runInit(const std::string& dir, std::istream& in, std::ostream& out, std::ostream& err) {
    if (dir.empty()) {
        err << utf8("uso: rovavozi --init PASTA  (a senha do MANAGER vem da entrada padrão)\n"_cp);
        return 2;
    }
    const bool tty = &in == &std::cin && sys::stdinIsTerminal();
    std::string first, second, typed;
    if (!readSecretLine(in, err, "Senha do MANAGER: ", tty, first)) {
        err << utf8("Nenhuma senha para o MANAGER na entrada padrão; nada foi feito.\n"_cp);
        return 2;
    }
    if (tty) {
        if (!readSecretLine(in, err, "Repita a senha: ", tty, second) || second != first) {
            err << utf8("As senhas não conferem; nada foi feito.\n"_cp);
            return 2;
        }
    }
    if (!tryUtf8ToCp1252(first, typed)) {
        err << utf8("A senha tem caracteres que o sistema não guarda; nada foi feito.\n"_cp);
        return 2;
    }
    // The company's name: the next line (typed with echo on a terminal).
    if (tty) err << "Nome da empresa: " << std::flush;
    std::string companyLine, company;
    if (!std::getline(in, companyLine)) companyLine.clear();
    if (!companyLine.empty() && companyLine.back() == '\r') companyLine.pop_back();
    if (!tryUtf8ToCp1252(companyLine, company)) {
        err << utf8("O nome da empresa tem caracteres que o sistema não guarda; nada foi feito.\n"_cp);
        return 2;
    }
    std::string error;
    if (!setupDataFolder(dir, typed, &error, company)) {
        for (char& c : error)
            if (c == '\r') c = '\n';
        err << cp1252ToUtf8(error) << "\n";
        return 1;
    }
    out << "Pasta de dados preparada: " << dir << "\n";
    if (isBlank(company))
        out << utf8("Nome da empresa não informado: os recibos e os cabeçalhos dos relatórios sairão sem ele.\n"_cp);
    out << utf8("O segredo do código de recuperação da senha do MANAGER ficou só nas configurações "
                "particulares deste usuário: "_cp)
        << settingsPath(SettingsScope::User, resetSecretFolder(dir)) << "\n";
    return 0;
}

}  // namespace rv
