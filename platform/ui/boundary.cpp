#include "platform/ui/boundary.h"

#include <QDialog>
#include <cstdio>

#include "platform/text/cp1252.h"
#include "platform/ui/uiport.h"

namespace rv {

namespace {

ErrorHandler& handler() {
    static ErrorHandler h;
    return h;
}

void plainReport(std::exception_ptr error) {
    std::string detail;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        detail = e.what();
    } catch (...) {
    }
    std::fprintf(stderr, "rovavozi: %s\n", cp1252ToUtf8(detail).c_str());
    auto box = makeBox(false, "A operação foi interrompida por um erro inesperado."_cp, "Atenção"_cp,
                       QApplication::activeModalWidget());
    box->exec();
}

}  // namespace

void setErrorHandler(ErrorHandler h) { handler() = std::move(h); }

bool guardAction(const std::function<void()>& action) noexcept {
    try {
        action();
        return true;
    } catch (...) {
        std::exception_ptr error = std::current_exception();
        try {
            if (handler()) handler()(error);
            else plainReport(error);
        } catch (...) {
            // The report itself failed: nothing more can be shown.
            std::fputs("rovavozi: erro ao informar um erro\n", stderr);
        }
        return false;
    }
}

bool Application::notify(QObject* receiver, QEvent* event) {
    bool result = false;
    guardAction([&] { result = QApplication::notify(receiver, event); });
    return result;
}

}  // namespace rv
