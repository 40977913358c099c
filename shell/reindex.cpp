#include "shell/reindex.h"

#include <algorithm>
#include <memory>

#include "framework/msgbox.h"
#include "framework/rights.h"
#include "framework/runtime.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "platform/text/xbase.h"

namespace rv {

namespace {

using dbf::OpenMode;
using dbf::Table;
using dbf::TableError;

void inform(const std::string& text) { QV_ENTER(2, text); }

bool ask(const std::string& text) { return QV_ENTER(3, text) == 1; }

std::string withSeparator(std::string f) {
    if (!f.empty() && f.back() != '/' && f.back() != '\\') f += '/';
    return f;
}

// Rows of the dictionary table QVDBF.DBF (fields TAB, ALI, DES, IND, CHA).
std::optional<std::vector<schema::DictionaryRow>> rowsOfDictionaryTable(const std::string& folder,
                                                                         std::unique_ptr<Table>& holder) {
    const std::string path = schema::fileIn(folder, "QVDBF", ".DBF");
    try {
        holder = Table::open(path, OpenMode::Exclusive);
    } catch (const TableError&) {
        return std::nullopt;
    }
    std::vector<schema::DictionaryRow> rows;
    auto text = [&](const char* f) { return holder->hasField(f) ? alltrim(holder->getText(f)) : ""; };
    for (holder->goTop(); !holder->eof(); holder->skip()) {
        rows.push_back({text("TAB"), text("ALI"), text("DES"), text("IND"), text("CHA"), ""});
    }
    return rows;
}

void reportKeyProblem(const schema::DictionaryRow& r, const schema::KeyProblem& p) {
    inform("Arquivo: " + r.file + "\r" + "Indice: " + r.tag + "\r" + "Chave: " + r.key + "\r" +
           "Passar estas informacoes p/QV (" + (p.field.empty() ? p.message : p.field) + ")");
}

}  // namespace

std::optional<bool> ORDENA(const std::string& mode, const std::vector<std::string>& rowTexts,
                           const std::string& folderArg) {
    const bool work = mode == "*";
    const std::string folder = withSeparator(alltrim(folderArg).empty() ? rt().DIRE_REDE : folderArg);

    if (!work && mode.empty() && !ask("Deseja mesmo classificar os Cadastros?")) return std::nullopt;

    std::vector<schema::DictionaryRow> rows;
    for (const auto& t : rowTexts) rows.push_back(schema::DictionaryRow::parse(t));

    std::unique_ptr<Table> area1;  // the dictionary table or the guard
    const bool noRows = rows.empty() || rows.front().file.size() < 2;
    if (!work) {
        if (noRows) {
            auto fromTable = rowsOfDictionaryTable(folder, area1);
            if (!fromTable) return std::nullopt;
            rows = std::move(*fromTable);
        } else {
            // The guard: nobody can be at the login or in the user
            // administration while the system's tables are rebuilt.
            const bool shared = markerExists(rt().DIRE_REDE.empty() ? folder : rt().DIRE_REDE, "MANAGER.QVI");
            try {
                area1 = Table::open(schema::fileIn(folder, "SEGUSU", ".DBF"),
                                    shared ? OpenMode::Shared : OpenMode::Exclusive);
            } catch (const TableError&) {
                inform("Não foi possível iniciar este processo.\rTente depois."_cp);
                return std::nullopt;
            }
        }
    }

    bool result = true;
    bool failed = false;  // a table or index file that could not be read or written
    // What could not be built, told once at the end: the index files (or
    // tables) and the causes.
    std::vector<std::string> notBuilt;
    std::vector<std::string> causes;
    auto note = [&](const std::string& what, const std::exception& e) {
        failed = true;
        notBuilt.push_back(what);
        std::string cause = e.what();
        if (auto* te = dynamic_cast<const TableError*>(&e)) {
            if (te->kind() == TableError::Kind::DiskFull) cause = "Disco cheio: libere espaço e classifique de novo."_cp;
            else if (te->kind() == TableError::Kind::NoPermission)
                cause = "Sem permissão para gravar em "_cp + folder;
            else if (te->kind() == TableError::Kind::Io)
                cause = "Erro de gravação no disco em "_cp + folder;
        }
        if (std::find(causes.begin(), causes.end(), cause) == causes.end()) causes.push_back(cause);
    };
    size_t i = 0;
    while (i < rows.size()) {
        const schema::DictionaryRow& first = rows[i];
        // The run of rows of this table that follow each other.
        size_t end = i + 1;
        while (end < rows.size() && asciiUpper(rows[end].file) == asciiUpper(first.file)) ++end;

        const std::string dbfPath = folder + first.file + ".DBF";
        if (!fileExists(dbfPath)) {
            for (size_t k = i; k < end; ++k)
                inform(folder + rows[k].file + ".DBF não encontrado."_cp + "\r" + "Avisar a ZIRirurarozev");
            i = end;
            continue;
        }

        const bool isGuard = !work && !noRows && asciiUpper(first.file) == "SEGUSU";
        std::unique_ptr<Table> area2;
        Table* t = isGuard ? area1.get() : nullptr;
        while (!t) {
            try {
                area2 = Table::open(schema::fileIn(folder, first.file, ".DBF"),
                                    work ? OpenMode::Shared : OpenMode::Exclusive);
                t = area2.get();
            } catch (const TableError& e) {
                if (e.kind() != TableError::Kind::InUse && e.kind() != TableError::Kind::Locked) {
                    for (size_t k = i; k < end; ++k) note(rows[k].tag + ".NTX", e);
                    break;
                }
                if (!ask("Tab." + first.file + " em uso" + "\r" + "Deseja tentar novamente?")) break;
            }
        }
        if (!t) {
            i = end;
            continue;
        }

        {
            if (work)
                QV_AGUARDE("Preparando informações"_cp);
            else
                QV_AGUARDE("Classificando " + first.description, 9, "otelao", " ", 0);
            for (size_t k = i; k < end; ++k) {
                const schema::DictionaryRow& r = rows[k];
                if (!work) QV_AGUARDE(r.tag, 91);
                std::optional<schema::KeyProblem> problem;
                try {
                    problem = schema::buildIndexFile(*t, schema::fileIn(folder, r.tag, ".NTX"), r.key);
                } catch (const std::exception& e) {
                    // The old index file stays as it was (the new one is
                    // written under a temporary name).
                    note(r.tag + ".NTX", e);
                    continue;
                }
                if (problem) {
                    QV_AGUARDE("", 0);
                    reportKeyProblem(r, *problem);
                    result = false;
                    break;
                }
            }
            QV_AGUARDE("", 0);
        }
        if (area2) {
            try {
                area2->close();
            } catch (const std::exception& e) {
                note(first.file + ".DBF", e);
            }
        }
        if (!result) break;
        i = end;
    }
    if (area1) {
        try {
            area1->close();
        } catch (const std::exception&) {
        }
    }
    if (!notBuilt.empty()) {
        std::string names, why;
        for (const auto& n : notBuilt) names += (names.empty() ? "" : ", ") + n;
        for (const auto& c : causes) why += "\r" + c;
        inform("Não foi possível classificar: "_cp + names + why + "\rOs índices anteriores foram mantidos."_cp);
    }
    return result && !failed;
}

std::vector<std::string> DXO320_ROWS() {
    std::vector<std::string> r;
    for (const auto& row : schema::indexDictionary()) r.push_back(row.text());
    return r;
}

void DXO320(const std::string& mode) {
    if (mode == " ") {
        SEGURANCA("25");  // MANAGER always passes
        if (rt().ENCERRA) return;
    }
    ORDENA("", DXO320_ROWS());
}

}  // namespace rv
