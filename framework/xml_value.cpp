#include "framework/xml_value.h"

#include <QByteArray>
#include <QXmlStreamReader>
#include <stdexcept>

#include "framework/runtime.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"

namespace rv {

// ---- XML --------------------------------------------------------------------

namespace {

// A new record of the work area WORK with the text in DES.
void appendToWork(const std::string& text) {
    dbf::Table* t = rt().areas.byAlias("WORK");
    if (!t) throw std::runtime_error("Área WORK não está aberta"_cp);
    if (!t->appendBlank()) throw std::runtime_error("Registro não incluído em WORK: arquivo em uso"_cp);
    t->setText("DES", text);
    t->commit();
    t->unlock();
}

}  // namespace

std::string ABRIR_XML(const std::string& file, const std::string& tag, const std::string& mode,
                      const std::function<void(const std::string&)>& append) {
    auto bytes = readFile(file);
    if (!bytes) return "";
    QXmlStreamReader xml(QByteArray(bytes->data(), qsizetype(bytes->size())));
    const std::string want = upper(tag);
    const bool first = mode.empty() || mode == " ";
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        QByteArray name = xml.qualifiedName().toString().toUtf8();
        std::string name1252;
        if (!tryUtf8ToCp1252(std::string_view(name.constData(), std::size_t(name.size())), name1252)) continue;
        if (upper(name1252).rfind(want, 0) != 0) continue;
        QByteArray text = xml.readElementText(QXmlStreamReader::IncludeChildElements).toUtf8();
        if (xml.hasError()) break;
        std::string value = utf8ToCp1252(std::string_view(text.constData(), std::size_t(text.size())));
        if (first) return value;
        if (append) append(value);
        else appendToWork(value);
    }
    return "";
}

}  // namespace rv
