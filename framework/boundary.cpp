#include "framework/boundary.h"

#include <cstdio>

#include "framework/areas.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "platform/dbf/error.h"
#include "platform/expr/expr.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/money.h"
#include "platform/ui/boundary.h"

namespace rv {

std::string errorMessage(std::exception_ptr error) {
    const std::string head = "A operação não pôde ser concluída."_cp;
    try {
        std::rethrow_exception(error);
    } catch (const dbf::TableError& e) {
        if (e.kind() == dbf::TableError::Kind::DamagedIndex) return head + "\r" + damagedIndexText(e);
        return head + "\r" + e.what();
    } catch (const FileError& e) {
        return head + "\r" + e.what();
    } catch (const expr::ExprError& e) {
        return head + "\r" + e.what();
    } catch (const OverflowError& e) {
        return head + "\r" + e.what();
    } catch (const NumberFormatError& e) {
        return head + "\r" + e.what();
    } catch (const EncodingError& e) {
        return head + "\r" + e.what();
    } catch (const std::bad_alloc&) {
        return head + "\rMemória insuficiente."_cp;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rovavozi: %s\n", e.what());
    } catch (...) {
    }
    return head + "\rErro interno do programa."_cp;
}

void releaseAllLocks() noexcept {
    try {
        for (int a : areas::open()) {
            try {
                if (dbf::Table* t = areas::table(a)) t->unlock();
            } catch (...) {
            }
        }
    } catch (...) {
    }
}

void installErrorBoundary() {
    setErrorHandler([](std::exception_ptr error) {
        releaseAllLocks();
        const std::string text = errorMessage(error);
        if (rt().ui) QV_ENTER(2, text);
        else std::fprintf(stderr, "rovavozi: %s\n", cp1252ToUtf8(text).c_str());
    });
}

}  // namespace rv
