#pragma once
// The boundary where Qt calls the program: a button's action, a dialog's
// handlers, any event the event loop delivers. An error raised there never
// travels through Qt's event loop (which cannot carry it): it is handed to
// the error handler, which tells the user and cleans up, and the program
// goes on with the next event.
//
// The framework installs the handler that releases the action's locks and
// shows the error in Portuguese (framework/boundary.h); until then a plain
// message box says that the operation was interrupted.
#include <QApplication>
#include <exception>
#include <functional>

namespace rv {

using ErrorHandler = std::function<void(std::exception_ptr)>;
void setErrorHandler(ErrorHandler handler);

// Runs `action`; an error it raises goes to the handler (never further).
// False when it raised.
bool guardAction(const std::function<void()>& action) noexcept;

// The program's application object: every event is delivered inside the
// boundary.
class Application : public QApplication {
public:
    Application(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace rv
