// The registers' save and deletion while a second workstation (another
// process) holds the record: the house's question, and nothing written when
// the user gives up.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <QDialog>
#include <chrono>
#include <optional>

#include "framework/locks.h"
#include "framework/runtime.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "tests/registers/chart_fixture.h"
#include "tests/registers/partner_fixture.h"

using rv::DialogDriver;
using rv::test::ChartFolder;
using rv::test::Fields;
using rv::test::pick;

namespace {

// Another process that holds record `recno` of `path` until it is let go.
class SecondWorkstation {
public:
    // Forks a child that locks the record and reports through the ready pipe; the done pipe later
    // tells it to let go. The constructor returns once the child has reported or ended. If a pipe,
    // the fork or the lock fails, holding() stays false, so tests must check it before they rely
    // on the lock.
    SecondWorkstation(const std::string& path, std::uint32_t recno) {
        int ready[2], done[2];
        if (pipe(ready) != 0 || pipe(done) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(done[1]);
            char c = 'n';
            try {
                auto t = rv::dbf::Table::open(path, rv::dbf::OpenMode::Shared);
                t->goTo(recno);
                if (t->lockRecord()) c = 'y';
                if (write(ready[1], &c, 1) != 1) _exit(3);
                // The child waits here with the record locked. A byte from the destructor or the
                // closing of the pipe's other end wakes it; just a read error counts as a failure.
                if (read(done[0], &c, 1) < 0) _exit(3);
                t->unlock();
            } catch (...) {
                _exit(2);
            }
            // The child is a copy of the test process. _exit ends it without running the remaining
            // tests, the exit handlers or the destructors of the parent's objects.
            _exit(0);
        }
        // The parent must close its own copy of the write end. Otherwise the read below would wait
        // for ever if the child ended without reporting.
        close(ready[1]);
        close(done[0]);
        done_ = done[1];
        char c = 'n';
        if (read(ready[0], &c, 1) == 1) holding_ = c == 'y';
        close(ready[0]);
    }
    // Lets the child go and reaps it. With pid_ at -1 there is no child, either because a pipe
    // failed or because the fork did.
    ~SecondWorkstation() {
        if (pid_ <= 0) return;
        const char c = 'x';
        // The result needs no handling, because closing done_ next also ends the child's wait.
        if (write(done_, &c, 1) != 1) {
        }
        close(done_);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    bool holding() const { return holding_; }

private:
    // Stays -1 until the fork; the destructor uses it to tell whether there is a child to release.
    pid_t pid_ = -1;
    int done_ = -1;
    // True only after the child has answered y, that is, after lockRecord succeeded.
    bool holding_ = false;
};

void run(const std::string& routine) { EXPECT_TRUE(rv::rt().routines.run(routine)); }

}  // namespace

// The user answers No to trying again, so the save or deletion is dropped. The card must keep the
// typed name while the file keeps the old one.
TEST(RegisterKit, RecordHeldByASecondWorkstationIsNeitherSavedNorDeleted) {
    // alias is the name shown in the in-use question, which differs from the file name: DXOCTA
    // appears as CONTA. An empty question means that the button asks for no confirmation.
    struct Case {
        std::string routine, file, alias, button, question;
        Fields record;
    };
    // Saves and deletions across the registers made of the kit.
    const Case cases[] = {
        {"DXO160", "DXOCCC", "CCC", "&Ok", "", {{"COD", "001"}, {"DES", "VENDAS"}}},
        {"DXO160C", "DXOCTA", "CONTA", "&Excluir", "Deseja mesmo EXCLUIR esta Conta?",
         {{"DES", "VENDAS"}, {"COC", "00001"}}},
        {"DXO160ST", "DXOSET", "SETOR", "&Excluir", "Deseja mesmo EXCLUIR este Setor?",
         {{"COD", "01"}, {"DES", "VENDAS"}}},
        {"DXO160CT", "DXOCAR", "CARTAO", "&Ok", "", {{"COD", "01"}, {"DES", "VENDAS"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routine + c.button);
        ChartFolder f;
        rv::lockTiming().retryWait = std::chrono::milliseconds(50);
        f.add(c.file, c.record);
        // Created after the record exists, since it locks record 1, and declared after f, so it is
        // destroyed first and lets go of the file before the folder is dismantled.
        SecondWorkstation other(f.data + c.file + ".DBF", 1);
        ASSERT_TRUE(other.holding());
        pick(f.s.ui, "VENDAS", "&Selecionar");
        f.s.ui.expectDialog(c.routine, [&](DialogDriver& d) {
            d.type("DES", "OUTRO NOME");
            d.press(c.button);
            // Refused: the card stays with what was typed.
            EXPECT_TRUE(d.dialog().isVisible());
            EXPECT_EQ(rv::trim(d.text("DES")), "OUTRO NOME");
            d.press("&Desistir");
        });
        // When deleting, the confirmation comes before the lock is tried, so it has to be queued
        // ahead of the in-use question.
        if (!c.question.empty()) f.s.ui.expectQuestion(c.question, true);
        f.s.ui.expectQuestion("Informações em uso por outro usuário"_cp + "\r(" + c.alias +
                                  ")\rTenta atualizar novamente?",
                              false);
        pick(f.s.ui, "", "&Encerrar");
        run(c.routine);
        // Read while the other process still holds its lock, which does not prevent reading.
        const auto rows = f.read(c.file, {"DES"});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].at("DES"), "VENDAS");
    }
}

// DXO170 lists and edits banks in one dialog, so there is no pick here. Altering has to enter edit
// mode with &Altera first, while deleting works straight from the dialog.
TEST(RegisterKit, BankHeldByASecondWorkstationIsNeitherAlteredNorDeleted) {
    for (const bool alter : {true, false}) {
        SCOPED_TRACE(alter ? "&Altera" : "&Excluir");
        ChartFolder f;
        rv::lockTiming().retryWait = std::chrono::milliseconds(50);
        f.add("DXOBAN", {{"COD", "01"}, {"DES", "BRADESCO"}});
        SecondWorkstation other(f.data + "DXOBAN.DBF", 1);
        ASSERT_TRUE(other.holding());
        f.s.ui.expectDialog("DXO170", [&](DialogDriver& d) {
            if (alter) {
                d.press("&Altera");
                d.type("DES", "OUTRO NOME");
                d.press("&OK");
                // Refused: still editing what was typed.
                EXPECT_TRUE(d.field("DES")->isEnabled());
                EXPECT_EQ(rv::trim(d.text("DES")), "OUTRO NOME");
                d.press("&Desistir");
            } else {
                d.press("&Excluir");
            }
            // Nothing deleted: the same dialog goes on.
            d.press("&Sair");
        });
        if (!alter) f.s.ui.expectQuestion("Deseja mesmo EXCLUIR este Banco?", true);
        f.s.ui.expectQuestion("Informações em uso por outro usuário"_cp + "\r(BANCOS)\rTenta atualizar novamente?",
                              false);
        run("DXO170");
        EXPECT_EQ(f.read("DXOBAN", {"COD", "DES"}), (std::vector<Fields>{{{"COD", "01"}, {"DES", "BRADESCO"}}}));
    }
    // lockTiming() is shared by the whole process, so the defaults are put back for the tests that
    // follow.
    rv::lockTiming() = rv::LockTiming{};
}

// An occurrence lives in two tables, its record in KVRXXC and its text in KVRXXM. They must go
// together or stay together, whether or not the record can be locked.
TEST(RegisterKit, AnOccurrenceKeepsItsTextUntilItsRecordIsDeleted) {
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held by another workstation" : "free");
        rv::test::PartnerFolder s({"KVRCLI", "KVRGRU", "CEP", "KVRPAR", "KVRGRU1", "KVRGRU2", "KVRMMHP", "KVRMID",
                                   "KVRDPT", "KVRXXM", "KVRXXC", "KVRZUN", "KVRPFF", "KVRFOR"});
        rv::lockTiming().retryWait = std::chrono::milliseconds(50);
        s.add("KVRCLI", {{"COD", "7"}, {"GUE", "ACME"}, {"RAZ", "ACME LTDA"}});
        s.add("KVRXXC", {{"COD", "000007"}, {"DAT", "16/12/2026"}, {"HOR", "09:00"}, {"TIP", "COBRANCA"}});
        // CHAVE joins the occurrence's client code, date and time: 000007, 20261216 and 09:00 give
        // 0000072026121609:00.
        s.add("KVRXXM", {{"CHAVE", "0000072026121609:00"}, {"TEXTO", "Ligar na segunda"}});
        // Optional, so the free pass starts no process. emplace builds the object in place; a copy
        // would release and reap the same child twice.
        std::optional<SecondWorkstation> other;
        if (held) {
            other.emplace(s.uxe + "KVRXXC.DBF", 1);
            ASSERT_TRUE(other->holding());
        }
        auto& ui = s.f.s.ui;
        s.chooser("VAQ035", "&Via Nome");
        pick(ui, "ACME", "&Selecionar");
        ui.expectDialog("VAQ0351", [](DialogDriver& d) {
            // The press opens VAQ035OC and comes back when that dialog is closed, so &Desistir is
            // reached after the attempt to delete.
            d.press("Ocorrencias");
            d.press("De&sistir");
        });
        ui.expectDialog("VAQ035OC", [](DialogDriver& d) {
            d.press("Excluir");
            d.press("&Sair");
        });
        ui.expectQuestion("Deseja mesmo CANCELAR\resta Ocorrência?"_cp, true);
        if (held) {
            // Just the held pass sees these two messages: the retry is declined, then the user is
            // told that nothing was deleted.
            ui.expectQuestion("Informações em uso por outro usuário"_cp + "\r(OCORCL)\rTenta atualizar novamente?",
                              false);
            ui.expectInfo("Registro em uso por outro usuário: nada foi excluído."_cp);
        }
        s.chooser("VAQ035", "&Sair");
        EXPECT_TRUE(rv::rt().routines.run("VAQ035", {" ", "", "", " ", "", "0", s.uxe}));
        // Both counts follow the lock: 1 and 1 when held, 0 and 0 when free. A 1 beside a 0 would
        // mean a text without its record or a record without its text.
        EXPECT_EQ(s.read("KVRXXC", {"TIP"}).size(), held ? 1u : 0u);
        EXPECT_EQ(s.read("KVRXXM", {"TEXTO"}).size(), held ? 1u : 0u);
    }
    rv::lockTiming() = rv::LockTiming{};
}
