/*
 * Takes, waits for and releases locks on the current work area. LOCK_REG and LOCK_WITH hand a lock
 * attempt, and APPE_REG an append, to one retry loop that waits, tries again and then leaves the
 * decision to the user. saveLoaded chains the rest: LOCK_LOADED locks and compares, the caller's
 * write runs, LIB_REG commits and unlocks. The table is looked up through areas::current() at each
 * call, so the caller must keep the same area selected from lock to release. Without rt().ui no
 * box is shown and a question counts as No.
 */
#include "framework/locks.h"

#include <cmath>
#include <memory>
#include <thread>

#include "framework/areas.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "platform/dbf/error.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/ui/uiport.h"
#include "platform/text/xbase.h"

namespace rv {

LockTiming& lockTiming() {
    static LockTiming t;
    return t;
}

void ESPERA(double seconds) {
    // Written as a negation so that NaN returns here too, along with zero and negative waits.
    if (!(seconds > 0)) return;
    auto until = std::chrono::steady_clock::now() +
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                     std::chrono::duration<double>(seconds));
    // sleep_until on the steady clock: neither midnight nor a change of the
    // wall clock shortens or stretches the wait.
    while (std::chrono::steady_clock::now() < until) std::this_thread::sleep_until(until);
    // A fixed clock does not run by itself; it moves by whole seconds, rounded: 0.4 moves it by 0,
    // 1.5 by 2.
    if (rt().clock.isFixed()) rt().clock.advanceSeconds(std::lround(seconds));
}

long TIMEASSECONDS(const std::string& time) {
    auto num = [&](std::size_t at) {
        long v = 0;
        // Stops at the end of the string, so a missing part counts as 0: "10:30" gives 36000 +
        // 1800 = 37800.
        for (std::size_t i = at; i < at + 2 && i < time.size(); ++i) {
            char c = time[i];
            // A leading blank stands for a zero: " 9:05:00" gives 32400 + 300 = 32700.
            if (c == ' ' && v == 0) continue;
            if (c < '0' || c > '9') break;
            v = v * 10 + (c - '0');
        }
        return v;
    };
    return num(0) * 3600 + num(3) * 60 + num(6);
}

namespace {

void retryWait() {
    ESPERA(std::chrono::duration<double>(lockTiming().retryWait).count());
}

// The house question box: true for "&Sim".
bool ask(const std::string& text) { return rt().ui && QV_ENTER(3, text) == 1; }

// The second wait window, open while policy 88 keeps trying.
class TryingWindow {
public:
    // on_ keeps what was decided here, so the destructor closes the window exactly when it was
    // opened, on every way out of the scope.
    explicit TryingWindow(const std::string& text) : on_(rt().ui != nullptr) {
        if (on_) QV_AGUARD7(text);
    }
    void step() {
        if (on_ && rt().FOL7) rt().ui->waitStep(*rt().FOL7);
    }
    ~TryingWindow() {
        if (on_) QV_AGUARD7("", 0);
    }

private:
    bool on_;
};

// The common loop of LOCK_REG and APPE_REG.
template <class Try>
bool retryLoop(int policy, Try attempt, const std::string& question, const std::string& tryingText) {
    if (attempt()) return true;
    if (policy == 99) return false;  // LOCK_REG's caller of policy 99 gives up at once
    retryWait();
    if (attempt()) return true;
    if (policy == 88) {
        TryingWindow win(tryingText);
        // The minute starts after the first two attempts and is checked between attempts, so the
        // last one may end past the limit.
        auto limit = std::chrono::steady_clock::now() + lockTiming().policy88Limit;
        while (std::chrono::steady_clock::now() < limit) {
            win.step();
            if (attempt()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    for (;;) {
        // Without a user interface ask() is false, which ends the loop instead of retrying for
        // ever.
        if (!ask(question)) return false;
        if (attempt()) return true;
    }
}

}  // namespace

bool LOCK_WITH(const std::function<bool()>& attempt, const std::string& aliasText, int policy) {
    const std::string alias = alltrim(aliasText);
    if (policy == 99) return attempt();
    return retryLoop(
        policy, attempt,
        "Informações em uso por outro usuário"_cp + "\r(" + alias + ")\rTenta atualizar novamente?",
        "Estou tentando alterar " + alias + " aguarde...");
}

bool LOCK_REG(int policy) {
    dbf::Table* t = areas::table(areas::current());
    if (!t) return false;
    // The table is captured by pointer, so later attempts stay on it even if another work area
    // becomes current while the question is open.
    return LOCK_WITH([t] { return t->lockRecord(); }, areas::alias(areas::current()), policy);
}

bool APPE_REG(int policy) {
    dbf::Table* t = areas::table(areas::current());
    if (!t) return false;
    std::string alias = alltrim(areas::alias(areas::current()));
    // Unlike LOCK_REG, policy 99 here still waits once and tries a second time, but it never asks.
    if (policy == 99) {
        if (t->appendBlank()) return true;
        retryWait();
        return t->appendBlank();
    }
    return retryLoop(
        policy, [&] { return t->appendBlank(); },
        "Informações em uso por outro usuário ("_cp + alias + ")\rTenta criar novamente?",
        "Estou tentando criar " + alias + " aguarde...");
}

bool LIB_REG(const std::string& mode) {
    bool ok = true;
    std::string why;
    // Each step runs on its own, so a failure in one table does not keep the others from being
    // committed or unlocked. The first error's text is the one shown.
    auto guard = [&](auto fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            if (ok) why = e.what();
            ok = false;
        }
    };
    // Commits come before any unlock, so the changes are handed over while the records are still
    // held.
    if (mode != "U")
        for (int a : areas::open()) guard([&] { areas::table(a)->commit(); });
    if (mode == "C") {
        if (dbf::Table* t = areas::table(areas::current())) {
            guard([&] { t->unlock(); });
            guard([&] { t->refresh(); });
        }
    } else {
        for (int a : areas::open()) guard([&] { areas::table(a)->unlock(); });
    }
    if (!ok && rt().ui) QV_ENTER(2, "Não foi possível gravar as alterações."_cp + (why.empty() ? "" : "\r" + why));
    return ok;
}

LoadedRecord loadedRecord(const dbf::Table& t) {
    LoadedRecord r;
    // At end of file the result keeps recno 0, which LOCK_LOADED treats as a record that is gone.
    if (t.eof()) return r;
    r.recno = t.recNo();
    r.image = t.deleted() ? "*" : " ";
    // The NUL ends each memo text, whose length varies; without it the neighbours "ab", "c" and
    // "a", "bc" would give the same image.
    for (int i = 0; i < t.fieldCount(); ++i)
        r.image += t.field(i).type == 'M' ? t.getMemo(i) + '\0' : t.raw(i);
    return r;
}

LoadedLock LOCK_LOADED(LoadedRecord& loaded, const std::function<void()>& reload) {
    dbf::Table* t = areas::table(areas::current());
    if (!t) return LoadedLock::Refused;
    const bool gone = loaded.recno == 0 || loaded.recno > t->recCount();
    if (!gone) {
        t->goTo(loaded.recno);
        if (!LOCK_REG()) return LoadedLock::Refused;
        // Read again under the lock: a copy fetched before the wait could hide a change made
        // meanwhile.
        t->refresh();
    }
    const LoadedRecord now = gone ? LoadedRecord{} : loadedRecord(*t);
    if (!gone && now.image == loaded.image) return LoadedLock::Locked;
    // Released before the boxes below, so the record is not held while the user reads them.
    t->unlock();
    if (gone || t->deleted()) {
        if (rt().ui)
            QV_ENTER(2, "Este registro foi excluído por outra estação enquanto você o editava.\r"_cp +
                            "Nada foi gravado."_cp);
        return LoadedLock::Deleted;
    }
    // Replaced before the question, so after a No the next save compares with this image and goes
    // through unless the record changes once more.
    loaded = now;
    const bool load =
        ask("Este registro foi alterado por outra estação enquanto você o editava.\rNada foi gravado.\r\r"_cp +
            "Deseja carregar os dados gravados pela outra estação?\r"_cp +
            "(Não: continua editando; gravar de novo substitui a alteração dela)"_cp);
    if (load && reload) reload();
    return LoadedLock::Changed;
}

LoadedLock saveLoaded(LoadedRecord& loaded, const std::function<void(dbf::Table&)>& write,
                      const std::function<void()>& reload) {
    const LoadedLock r = LOCK_LOADED(loaded, reload);
    if (r != LoadedLock::Locked) return r;
    dbf::Table& t = *areas::table(areas::current());
    write(t);
    // Taken before LIB_REG gives up the lock, so it holds this write alone and a second save from
    // the same dialog does not see its own change as foreign.
    loaded = loadedRecord(t);
    return LIB_REG() ? LoadedLock::Locked : LoadedLock::Refused;
}

bool LOCK_ARQ() {
    dbf::Table* t = areas::table(areas::current());
    if (!t) return false;
    if (t->lockFile()) return true;
    if (rt().ui) QV_ENTER(2, "Informações em uso por outro usuário ("_cp + alltrim(areas::alias(areas::current())) + ").\rTente depois !");
    return false;
}

}  // namespace rv
