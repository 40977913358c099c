#include "platform/ui/access_keys.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>
#include <set>

namespace rv {

namespace {

// The caption as shown, and where its access key stands in it (-1: none).
QString shown(const QString& caption, qsizetype* key) {
    QString out;
    if (key) *key = -1;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == '&' && i + 1 < caption.size()) {
            if (caption.at(i + 1) == '&') {
                out += '&';
                ++i;
                continue;
            }
            if (key && *key < 0) *key = out.size();
            continue;
        }
        out += caption.at(i);
    }
    return out;
}

}  // namespace

QChar accessKeyOf(const QString& caption) {
    qsizetype key;
    const QString text = shown(caption, &key);
    return key >= 0 ? text.at(key).toUpper() : QChar();
}

QString withAccessKeyAt(const QString& caption, qsizetype at) {
    const QString text = shown(caption, nullptr);
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i == at) out += '&';
        out += text.at(i) == '&' ? QStringLiteral("&&") : QString(text.at(i));
    }
    return out;
}

void uniqueAccessKeys(QWidget& window) {
    std::set<char16_t> taken;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (w->window() != &window) continue;
        auto* button = qobject_cast<QAbstractButton*>(w);
        auto* label = qobject_cast<QLabel*>(w);
        if (!button && !(label && label->buddy())) continue;
        const QString caption = button ? button->text() : label->text();
        qsizetype key;
        const QString text = shown(caption, &key);
        if (key < 0) continue;
        if (!text.at(key).isLetterOrNumber() || taken.insert(text.at(key).toUpper().unicode()).second) continue;
        qsizetype free = -1;
        for (qsizetype step = 1; step < text.size() && free < 0; ++step) {
            const qsizetype i = (key + step) % text.size();
            if (text.at(i).isLetterOrNumber() && !taken.count(text.at(i).toUpper().unicode())) free = i;
        }
        if (free >= 0) taken.insert(text.at(free).toUpper().unicode());
        const QString moved = withAccessKeyAt(caption, free);
        if (button) button->setText(moved);
        else label->setText(moved);
    }
}

}  // namespace rv
