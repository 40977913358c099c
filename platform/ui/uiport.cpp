#include "platform/ui/uiport.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaMethod>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <vector>

#include "platform/text/cp1252.h"
#include "platform/ui/qtext.h"

namespace rv {

// --- message boxes -------------------------------------------------------

void markBox(QDialog& dlg, const std::string& text, const std::string& shown) {
    dlg.setProperty("rvBox", true);
    dlg.setProperty("rvBoxText", QByteArray(text.data(), qsizetype(text.size())));
    dlg.setProperty("rvBoxShown", QByteArray(shown.data(), qsizetype(shown.size())));
}

bool isBox(const QDialog& dlg) { return dlg.property("rvBox").toBool(); }

std::string boxText(const QDialog& dlg) { return dlg.property("rvBoxText").toByteArray().toStdString(); }

std::string boxShownText(const QDialog& dlg) {
    return dlg.property("rvBoxShown").toByteArray().toStdString();
}

std::unique_ptr<QDialog> makePlainBox(bool question, const std::string& text, const std::string& title,
                                      QWidget* parent) {
    auto dlg = std::make_unique<QDialog>(parent);
    dlg->setObjectName("QV_ENTER");
    dlg->setWindowTitle(toQ(title));
    auto* v = new QVBoxLayout(dlg.get());
    std::string shown;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\r', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::erase(line, '\n');
        v->addWidget(new QLabel(toQ(line), dlg.get()));
        if (start > 0) shown += '\r';
        shown += line;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    auto* h = new QHBoxLayout;
    v->addLayout(h);
    QDialog* d = dlg.get();
    auto addButton = [&](const std::string& caption, int code) {
        auto* b = new QPushButton(toQ(caption), d);
        b->setAutoDefault(false);
        h->addWidget(b);
        QObject::connect(b, &QPushButton::clicked, d, [d, code] { d->done(code); });
        return b;
    };
    if (question) {
        addButton("&Sim", 1)->setDefault(true);
        addButton("&Não"_cp, 0);
    } else {
        addButton("&OK", 0)->setDefault(true);
    }
    markBox(*dlg, text, shown);
    return dlg;
}

namespace {
BoxMaker& boxMaker() {
    static BoxMaker m;
    return m;
}
}  // namespace

void setBoxMaker(BoxMaker maker) { boxMaker() = std::move(maker); }

std::unique_ptr<QDialog> makeBox(bool question, const std::string& text, const std::string& title, QWidget* parent) {
    if (boxMaker()) return boxMaker()(question, text, title, parent);
    return makePlainBox(question, text, title, parent);
}

// --- holding input while a wait window is open ----------------------------

namespace {

struct HoldEntry {
    QPointer<QWidget> wait;
    QPointer<QWidget> underModal;  // the modal window that was active when the hold began
};

class HoldFilter : public QObject {
public:
    std::vector<HoldEntry> holds;

    bool allowed(QWidget* target) const {
        QWidget* top = target->window();
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || top != modal) return false;
        for (const auto& h : holds)
            if (modal == h.underModal || modal == h.wait) return false;
        return true;
    }

    bool eventFilter(QObject* o, QEvent* e) override {
        if (!o->isWidgetType()) return false;
        switch (e->type()) {
        case QEvent::Shortcut:
            break;  // sent by the shortcut map, never spontaneous
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::Close:
            if (!e->spontaneous()) return false;
            break;
        default:
            return false;
        }
        if (allowed(static_cast<QWidget*>(o))) return false;
        if (e->type() == QEvent::Close) e->ignore();
        return true;
    }
};

HoldFilter*& filter() {
    static HoldFilter* f = nullptr;
    return f;
}

}  // namespace

void holdInput(QWidget* waitWindow) {
    if (!qApp) return;
    HoldFilter*& f = filter();
    if (!f) {
        f = new HoldFilter;
        qApp->installEventFilter(f);
    }
    f->holds.push_back({waitWindow, QApplication::activeModalWidget()});
}

void releaseInput(QWidget* waitWindow) {
    HoldFilter*& f = filter();
    if (!f) return;
    for (auto it = f->holds.begin(); it != f->holds.end(); ++it) {
        if (it->wait == waitWindow) {
            f->holds.erase(it);
            break;
        }
    }
    // Drop entries whose window is gone.
    std::erase_if(f->holds, [](const HoldEntry& h) { return h.wait.isNull(); });
    if (f->holds.empty()) {
        if (qApp) qApp->removeEventFilter(f);
        delete f;
        f = nullptr;
    }
}

bool inputHeld() { return filter() != nullptr; }

// --- committing the focus field -------------------------------------------

bool commitFocusField(QWidget* window) {
    QWidget* w = window ? window->focusWidget() : QApplication::focusWidget();
    if (!w && window) w = QApplication::focusWidget();
    while (w) {
        if (auto* f = dynamic_cast<CommittableField*>(w)) return f->commit();
        if (w->isWindow()) break;
        w = w->parentWidget();
    }
    // A click takes the focus from the field to the button before the button
    // acts: a field that lost the focus that way marks itself with the
    // property rvPendingCommit and is committed as if it still had it.
    QWidget* top = window ? window : QApplication::activeWindow();
    if (top) {
        for (QWidget* f : top->findChildren<QWidget*>()) {
            if (!f->property("rvPendingCommit").toBool()) continue;
            if (auto* c = dynamic_cast<CommittableField*>(f)) return c->commit();
        }
    }
    return true;
}

// --- the plain questions -------------------------------------------------

void UiPort::inform(const std::string& text, const std::string& title) {
    auto box = makeBox(false, text, title, QApplication::activeModalWidget());
    runDialog(*box);
}

bool UiPort::ask(const std::string& text, const std::string& title) {
    auto box = makeBox(true, text, title, QApplication::activeModalWidget());
    return runDialog(*box) == 1;
}

// --- the program's port ---------------------------------------------------


int QtUi::runDialog(QDialog& dlg) { return dlg.exec(); }

void QtUi::waitStart(QWidget& window) {
    window.show();
    window.raise();
    holdInput(&window);
    QApplication::processEvents();
}

void QtUi::waitStep(QWidget&) { QApplication::processEvents(); }

void QtUi::waitStop(QWidget& window) {
    releaseInput(&window);
    window.hide();
}

}  // namespace rv
