/*
 * Checks and writes the readjustment index types and their monthly rates, with no dialog of its
 * own. A change tests its input, takes the locks, tests under them what another workstation may
 * have altered, and hands a writing function to writeAll, which runs it in a transaction and
 * releases the locks. The outcome goes back as an IndexResult that indexMessage turns into text.
 * Names are brought to ten characters before they are compared or stored, since that text alone
 * ties rates to their type.
 */
#include "reports/index_rules.h"

#include <exception>
#include <filesystem>

#include "framework/locks.h"
#include "platform/dbf/table.h"
#include "platform/dbf/transaction.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"

namespace rv::reports {

namespace {

// Pads a shorter name with blanks and cuts a longer one, so that a key search for "AB" cannot stop
// at the keys of "ABC".
std::string name10(const std::string& name) { return padr(name, kIndexNameWidth); }

bool isDigits(const std::string& s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

// The records of `rates` whose key begins with the type's name, in key order.
std::vector<std::uint32_t> ratesOf(dbf::Table& rates, const std::string& type) {
    // The numbers are gathered before anything is written: a new COD moves a record in the key
    // order, and a walk by skip would lose its place.
    std::vector<std::uint32_t> out;
    const std::string k = name10(type);
    for (rates.seek(k, false); !rates.eof() && rates.currentKey().compare(0, k.size(), k) == 0; rates.skip())
        out.push_back(rates.recNo());
    return out;
}

// Whether a type other than record `self` is named `name`, or rates of that
// name stand without their type.
bool nameTaken(dbf::Table& types, dbf::Table& rates, const std::string& name, std::uint32_t self) {
    const std::string k = name10(name);
    for (types.seek(k, false); !types.eof() && types.currentKey() == k; types.skip())
        if (types.recNo() != self) return true;
    // Rates left under the name count as taken, because a type given that name would adopt them.
    return rates.seek(k, false);
}

// Releases every lock of both tables; a failure to release is not raised.
void release(dbf::Table& a, dbf::Table* b = nullptr) {
    // `b` may be null. An unlock that fails does not keep the other table from being tried.
    for (dbf::Table* t : {&a, b}) {
        if (!t) continue;
        try {
            t->unlock();
        } catch (const std::exception&) {
        }
    }
}

IndexResult failed(const std::exception& e) {
    IndexResult r{IndexChange::Failed};
    r.why = e.what();
    return r;
}

// The folder of a table (its transaction's journal goes there).
std::string folderOf(const dbf::Table& t) { return std::filesystem::path(t.path()).parent_path().string(); }

// Runs `write` on the locked records inside one transaction and commits it
// with both tables; every lock of both is released afterwards. A write that
// fails leaves every file as it was.
IndexResult writeAll(dbf::Table& a, dbf::Table* b, const std::function<void()>& write) {
    try {
        // The transaction lives inside the try block, so on an exception it is destroyed before
        // the handler runs, while the records are still locked.
        dbf::Transaction tx(folderOf(a));
        // A `write` that returns early without throwing still counts as success here, so callers
        // whose append may be refused keep a flag of their own.
        write();
        a.commit();
        if (b) b->commit();
        tx.commit();
    } catch (const std::exception& e) {
        release(a, b);
        return failed(e);
    }
    release(a, b);
    return {};
}

// The type record `recno` locked with every rate of the type, and no rate
// can be added meanwhile: all or nothing. The rates' records in `held`.
bool lockType(dbf::Table& types, dbf::Table& rates, std::uint32_t recno, const std::string& old,
              std::vector<std::uint32_t>& held) {
    if (!LOCK_WITH([&types, recno] { return types.lockRecord(recno); }, "TIPO")) return false;
    // The whole rates table when nobody else holds any of it (one lock and
    // the engine's reads in stretches), else the append lock and each rate.
    bool ok = rates.lockFile();
    if (ok) {
        // The rates are listed only once nobody can add another; one added after the listing would
        // keep the old name or outlive its type.
        held = ratesOf(rates, old);
    } else if ((ok = LOCK_WITH([&rates] { return rates.holdAppend(); }, "REAJ"))) {
        held = ratesOf(rates, old);
        for (std::size_t i = 0; ok && i < held.size(); ++i) {
            const std::uint32_t n = held[i];
            ok = LOCK_WITH([&rates, n] { return rates.lockAlso(n); }, "REAJ");
        }
    }
    // The type as it stands now: still there under the same name.
    if (ok) {
        // Another workstation may have renamed or deleted the type between the caller's reading of
        // `old` and the lock.
        types.goTo(recno);
        ok = !types.eof() && !types.deleted() && types.getText("DES") == old;
    }
    if (!ok) release(types, &rates);
    return ok;
}

}  // namespace

// Length and digits are tested before std::stoi runs, so it cannot throw. "07/2024" passes;
// "7/2024" fails on its length, "13/2024" on the month and "07/0024" on the year.
bool validRateMonth(const std::string& month) {
    if (month.size() != 7 || month[2] != '/') return false;
    const std::string mm = month.substr(0, 2), yyyy = month.substr(3, 4);
    if (!isDigits(mm) || !isDigits(yyyy)) return false;
    const int m = std::stoi(mm), y = std::stoi(yyyy);
    return m >= 1 && m <= 12 && y >= 1000;
}

// The year goes before the month so that text order is also time order: "ABC" with "07/2024" gives
// "ABC       202407". Padding to seven keeps substr from throwing on a short month.
std::string rateKey(const std::string& type, const std::string& month) {
    const std::string m = padr(month, 7);
    return name10(type) + m.substr(3, 4) + m.substr(0, 2);
}

Decimal rateOf(const dbf::Table& rates) { return Decimal(rates.getScaled("IND", 5), 5); }

std::string rateText(const Decimal& rate, int width) { return str(rate, width, 5); }

// The walk moves the table, so the record that was current is made current again; a table that
// stood at its end is left there.
int activeIndexTypes(dbf::Table& types) {
    const std::uint32_t at = types.eof() ? 0 : types.recNo();
    int n = 0;
    for (types.goTop(); !types.eof(); types.skip())
        if (!types.deleted()) ++n;
    if (at) types.goTo(at);
    return n;
}

std::optional<ListStart> ratesStart(dbf::Table& rates, const std::string& type) {
    const std::string k = name10(type);
    return listStart(rates, k, k + "9999", 14);
}

std::vector<std::string> rateLines(dbf::Table& rates, const std::string& type, const std::string& month) {
    static constexpr int kOffsets[3] = {2, 26, 50};
    std::vector<std::string> out;
    const std::string k = name10(type);
    int column = 0;
    // The search may land on a later month when the one asked for has no rate; the prefix test
    // ends the list with the type.
    for (rates.seek(rateKey(type, month), true); !rates.eof() && rates.currentKey().compare(0, k.size(), k) == 0;
         rates.skip()) {
        if (column == 0) out.emplace_back();
        std::string& line = out.back();
        // A rate with its month takes 13 + 1 + 7 = 21 characters, so the first ends at 23, the
        // second fills 26 to 47 and the third 50 to 71; a fourth opens a new line.
        line = padr(line, std::size_t(kOffsets[column])) + rateText(rateOf(rates), 13) + " " + rates.getText("DAT");
        column = (column + 1) % 3;
    }
    return out;
}

std::string indexMessage(const IndexResult& r) {
    switch (r.change) {
        case IndexChange::BlankName:
            return "Informe o nome do Tipo de Reajuste.";
        case IndexChange::NameTaken:
            return "Já existe um Tipo de Reajuste com este nome.\rEscolha outro nome."_cp;
        case IndexChange::InUse:
            return std::to_string(r.count) + (r.count == 1 ? " lançamento"_cp : " lançamentos"_cp) +
                   " de Contas a Receber usa"_cp + (r.count == 1 ? "" : "m") +
                   " este Tipo de Reajuste.\rO nome não pode ser alterado."_cp;
        case IndexChange::Refused:
            return "Outro usuário está usando este Tipo de Reajuste ou seus índices.\r"_cp +
                   "Nada foi alterado; tente de novo em instantes."_cp;
        case IndexChange::BadMonth:
            return "Mês inválido: informe mês (01 a 12) e ano com quatro dígitos (mm/aaaa)."_cp;
        case IndexChange::Failed:
            return "Não foi possível gravar:\r"_cp + r.why;
        case IndexChange::Done:
            break;
    }
    return "";
}

IndexResult addIndexType(dbf::Table& types, dbf::Table& rates, const std::string& name) {
    if (trim(name).empty()) return {IndexChange::BlankName};
    // The append lock first: two workstations cannot add the same name.
    if (!LOCK_WITH([&types] { return types.holdAppend(); }, "TIPO")) return {IndexChange::Refused};
    // Looked up under the append lock, or a name added between the check and the append would go
    // unseen. This path does not reach writeAll, so it releases the lock itself.
    if (nameTaken(types, rates, name, 0)) {
        release(types);
        return {IndexChange::NameTaken};
    }
    // appendBlank can say no without throwing; writeAll then reports Done, which the flag turns
    // into Refused.
    bool appended = true;
    const IndexResult r = writeAll(types, nullptr, [&] {
        appended = types.appendBlank();
        if (appended) types.setText("DES", name10(name));
    });
    if (r.ok() && !appended) return {IndexChange::Refused};
    return r;
}

IndexResult renameIndexType(dbf::Table& types, dbf::Table& rates, dbf::Table* receivables, std::uint32_t recno,
                            const std::string& name) {
    if (trim(name).empty()) return {IndexChange::BlankName};
    types.goTo(recno);
    if (types.eof()) return {IndexChange::Refused};
    const std::string old = types.getText("DES");
    const std::string now = name10(name);
    if (old == now) return {};
    if (nameTaken(types, rates, now, recno)) return {IndexChange::NameTaken};
    // Receivables hold the type's name as text, so a rename would cut them loose. With a null
    // table, or one without JUR, the check is left out.
    if (receivables && receivables->hasField("JUR")) {
        const int jur = receivables->fieldIndex("JUR");
        int count = 0;
        for (receivables->goTop(); !receivables->eof(); receivables->skip())
            if (!receivables->deleted() && receivables->fieldBytes(jur) == old) ++count;
        if (count > 0) return {IndexChange::InUse, count};
    }
    std::vector<std::uint32_t> held;
    if (!lockType(types, rates, recno, old, held)) return {IndexChange::Refused};
    // Asked a second time because the name may have been taken while the receivables were read or
    // the locks obtained.
    if (nameTaken(types, rates, now, recno)) {
        release(types, &rates);
        return {IndexChange::NameTaken};
    }
    return writeAll(rates, &types, [&] {
        // Goes by record number, since each new COD changes the key the rates are sorted by. The
        // type's own name follows in the same transaction, so rates and type cannot part.
        for (std::uint32_t n : held) {
            rates.goTo(n);
            rates.setText("COD", now);
        }
        types.goTo(recno);
        types.setText("DES", now);
    });
}

IndexResult deleteIndexType(dbf::Table& types, dbf::Table& rates, std::uint32_t recno) {
    types.goTo(recno);
    if (types.eof()) return {IndexChange::Refused};
    const std::string old = types.getText("DES");
    std::vector<std::uint32_t> held;
    if (!lockType(types, rates, recno, old, held)) return {IndexChange::Refused};
    // Rates and type go in one transaction; rates left without their type would block the name in
    // nameTaken.
    return writeAll(rates, &types, [&] {
        for (std::uint32_t n : held) {
            rates.goTo(n);
            rates.deleteRecord();
        }
        types.goTo(recno);
        types.deleteRecord();
    });
}

IndexResult saveRate(dbf::Table& rates, const std::string& type, const std::string& month, const Decimal& rate) {
    if (!validRateMonth(month)) return {IndexChange::BadMonth};
    const std::string key = rateKey(type, month);
    // Under the append lock no other workstation adds the same month meanwhile.
    if (!LOCK_WITH([&rates] { return rates.holdAppend(); }, "REAJ")) return {IndexChange::Refused};
    std::uint32_t found = 0;
    // writeAll is not running yet, so an exception from the search has to drop the append lock
    // here.
    try {
        if (rates.seek(key, false)) found = rates.recNo();
    } catch (const std::exception& e) {
        release(rates);
        return failed(e);
    }
    if (found && !LOCK_WITH([&rates, found] { return rates.lockAlso(found); }, "REAJ")) {
        release(rates);
        return {IndexChange::Refused};
    }
    bool appended = true;
    const IndexResult r = writeAll(rates, nullptr, [&] {
        if (found) {
            rates.goTo(found);
        } else {
            appended = rates.appendBlank();
            if (!appended) return;
            rates.setText("COD", name10(type));
            rates.setText("DAT", month);
        }
        // Rescaled to five places before the units are taken, so 1.25 is written as the integer
        // 125000 whatever scale the caller's decimal has.
        rates.setScaled(rates.fieldIndex("IND"), rate.rescaled(5).units(), 5);
    });
    if (r.ok() && !appended) return {IndexChange::Refused};
    return r;
}

namespace {

// Locks the rate `recno` and runs `write` when it is still a rate of `type`.
IndexResult changeRate(dbf::Table& rates, std::uint32_t recno, const std::string& type,
                       const std::function<void(dbf::Table&)>& write) {
    rates.goTo(recno);
    if (rates.eof()) return {};
    if (!LOCK_WITH([&rates, recno] { return rates.lockRecord(recno); }, "REAJ")) return {IndexChange::Refused};
    return writeAll(rates, nullptr, [&] {
        // Read again under the lock: the record may meanwhile have been deleted or renamed with
        // its type. Then nothing is written and the result is still Done.
        rates.goTo(recno);
        if (!rates.eof() && !rates.deleted() && rates.getText("COD") == name10(type)) write(rates);
    });
}

}  // namespace

IndexResult replaceRate(dbf::Table& rates, std::uint32_t recno, const std::string& type, const Decimal& rate) {
    return changeRate(rates, recno, type, [&rate](dbf::Table& t) {
        t.setScaled(t.fieldIndex("IND"), rate.rescaled(5).units(), 5);
    });
}

IndexResult deleteRate(dbf::Table& rates, std::uint32_t recno, const std::string& type) {
    return changeRate(rates, recno, type, [](dbf::Table& t) { t.deleteRecord(); });
}

}  // namespace rv::reports
