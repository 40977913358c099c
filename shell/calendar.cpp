#include "shell/calendar.h"

#include <QComboBox>
#include <algorithm>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "framework/fonts.h"
#include "framework/house.h"
#include "framework/msgbox.h"
#include "framework/qvedit.h"
#include "framework/tables.h"
#include "framework/tvget.h"
#include "platform/text/cp1252.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"
#include "schema/registry.h"
#include "shell/reindex.h"

namespace rv {

namespace {

const char* const kMonths[] = {"Janeiro", "Fevereiro", "Marco",    "Abril",   "Maio",     "Junho",
                               "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
const char* const kWeekdays[] = {"Domingo", "Segunda", "Terca", "Quarta", "Quinta", "Sexta", "Sabado"};
const char* const kShort[] = {"Dom", "Seg", "Ter", "Qua", "Qui", "Sex", "Sab"};

// A year typed into the year field (beside the moves of the month and year buttons).
constexpr int kCalYearTyped = 7;

Ymd todayYmd() {
    if (auto d = parseDate(rt().today())) return *d;
    return Ymd{2000, 1, 1};
}

QString colourStyle(int r, int g, int b) { return QString("color: rgb(%1,%2,%3);").arg(r).arg(g).arg(b); }

class CalendarDialog : public HouseDialog {
public:
    CalendarDialog(const Ymd& start, const Ymd& working)
        : HouseDialog("Selecione a Data", 0, 0, 240, 250, rt().OTELAO, true), sel_(start), working_(working) {
        setObjectName("PEGADATA");
        setCentred(true);
        setFont(houseFont("MS Sans Serif", 0, -14));
        resize(250, 240);
        auto button = [this](const char* name, const QString& caption, int x, int y, int w, int h) {
            auto* b = new QPushButton(caption, this);
            b->setObjectName(name);
            b->setGeometry(x, y, w, h);
            b->setAutoDefault(false);
            return b;
        };
        connect(button("MESANT", "-", 4, 6, 20, 22), &QPushButton::clicked, this, [this] { move(kCalPrevMonth); });
        combo_ = new QComboBox(this);
        combo_->setObjectName("MES");
        for (const char* m : kMonths) combo_->addItem(toQ(m));
        combo_->setGeometry(26, 6, 90, 22);
        connect(combo_, &QComboBox::activated, this, [this](int i) { move(kCalMonthChosen, i + 1); });
        connect(button("MESPROX", "+", 118, 6, 20, 22), &QPushButton::clicked, this, [this] { move(kCalNextMonth); });
        connect(button("ANOANT", "-", 144, 6, 20, 22), &QPushButton::clicked, this, [this] { move(kCalPrevYear); });
        year_ = new QLineEdit(this);
        year_->setObjectName("ANO");
        year_->setMaxLength(4);
        year_->setValidator(new QIntValidator(1, 9999, year_));
        year_->setGeometry(166, 6, 44, 22);
        connect(year_, &QLineEdit::editingFinished, this, [this] {
            int y = year_->text().toInt();
            if (y >= 1 && y != sel_.year) move(kCalYearTyped, 0, y);
        });
        connect(button("ANOPROX", "+", 212, 6, 20, 22), &QPushButton::clicked, this, [this] { move(kCalNextYear); });

        long_ = new QLabel(this);
        long_->setObjectName("LDATA");
        long_->setGeometry(4, 32, 242, 18);
        long_->setAlignment(Qt::AlignCenter);
        long_->setStyleSheet(colourStyle(0, 0, 255));
        for (int c = 0; c < 7; ++c) {
            auto* h = new QLabel(kShort[c], this);
            h->setGeometry(6 + c * 34, 52, 34, 16);
            h->setAlignment(Qt::AlignCenter);
            h->setStyleSheet(c == 0 ? colourStyle(255, 0, 0) : colourStyle(0, 0, 255));
        }
        for (int i = 0; i < 42; ++i) {
            auto* b = new QPushButton(this);
            b->setObjectName(QString("D%1").arg(i));
            b->setGeometry(6 + (i % 7) * 34, 70 + (i / 7) * 22, 34, 22);
            b->setCheckable(true);
            b->setAutoDefault(false);
            connect(b, &QPushButton::clicked, this, [this, i] {
                sel_ = grid_[size_t(i)];
                ok_ = true;
                done(QDialog::Accepted);
            });
            days_[size_t(i)] = b;
        }
        auto* ok = button("OK", "&Ok", 50, 208, 70, 24);
        connect(ok, &QPushButton::clicked, this, [this] {
            ok_ = true;
            done(QDialog::Accepted);
        });
        auto* no = button("DESISTIR", "&Desistir", 130, 208, 70, 24);
        connect(no, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
        draw();
    }

    bool chosen() const { return ok_; }
    const Ymd& selected() const { return sel_; }

private:
    void move(int action, int month = 0, int year = 0) {
        sel_ = moveCalendar(sel_, action, todayYmd(), month, year);
        draw();
    }

    void draw() {
        grid_ = monthGrid(sel_.year, sel_.month);
        combo_->blockSignals(true);
        combo_->setCurrentIndex(sel_.month - 1);
        combo_->blockSignals(false);
        year_->setText(QString::number(sel_.year));
        long_->setText(toQ(longDate(sel_)));
        for (size_t i = 0; i < 42; ++i) {
            const Ymd& d = grid_[i];
            QPushButton* b = days_[i];
            b->setText(QString::number(d.day));
            b->setChecked(d == sel_);
            QString style;
            QString tip;
            if (d == sel_) {
                style = colourStyle(0, 0, 255);
                tip = "Selected";
            } else if (d == working_) {
                style = colourStyle(255, 0, 0);
                tip = "Today";
            } else if (d.month == sel_.month) {
                style = colourStyle(0, 0, 0);
            } else {
                style = colourStyle(128, 128, 128);
            }
            if (tip.isEmpty()) tip = toQ(formatDate(d));
            b->setStyleSheet(style);
            b->setToolTip(tip);
        }
    }

    Ymd sel_, working_;
    std::array<Ymd, 42> grid_{};
    std::array<QPushButton*, 42> days_{};
    QComboBox* combo_ = nullptr;
    QLineEdit* year_ = nullptr;
    QLabel* long_ = nullptr;
    bool ok_ = false;
};

}  // namespace

std::array<Ymd, 42> monthGrid(int year, int month) {
    Ymd first{year, month, 1};
    long start = toSerial(first) - (dayOfWeek(first) - 1);
    std::array<Ymd, 42> g;
    for (int i = 0; i < 42; ++i) g[size_t(i)] = fromSerial(start + i);
    return g;
}

std::string monthName(int month) { return month >= 1 && month <= 12 ? kMonths[month - 1] : ""; }
std::string weekdayName(int dow) { return dow >= 1 && dow <= 7 ? kWeekdays[dow - 1] : ""; }

std::string longDate(const Ymd& d) {
    return weekdayName(dayOfWeek(d)) + " " + std::to_string(d.day) + ", " + monthName(d.month) + ", " +
           std::to_string(d.year);
}

Ymd moveCalendar(const Ymd& s, int action, const Ymd& today, int month, int year) {
    int y = s.year, m = s.month;
    switch (action) {
        case kCalMonthChosen: m = month; break;
        case kCalPrevYear: --y; break;
        case kCalNextYear: ++y; break;
        case kCalPrevMonth:
            if (--m < 1) m = 12, --y;
            break;
        case kCalNextMonth:
            if (++m > 12) m = 1, ++y;
            break;
        case kCalYearTyped: y = year; break;
        default: return s;
    }
    Ymd n{y, m, s.day};
    return isValidYmd(n) ? n : today;
}

bool pegadataOpens(int key, const std::string& force) {
    if (key == 999) return true;
    if (key >= 32 && key <= 45) return true;
    if (key == 47) return true;
    if (key > 57) return true;
    return key == 13 && force == "*";
}

std::string PEGADATA(TVGet* field, const std::string& date, int key, const std::string& force) {
    if (!pegadataOpens(key, force)) return date;
    const Ymd today = todayYmd();
    const Ymd start = parseDate(date).value_or(today);
    const Ymd working = parseDate(rt().QVDATE()).value_or(today);
    DEF_FONTE();
    CalendarDialog dlg(start, working);
    rt().ui->runDialog(dlg);
    DEF_FONTE("F");
    if (!dlg.chosen()) return date;
    std::string out = formatDate(dlg.selected());
    if (field) field->cText(out);
    rt().NOMM = "*";
    return out;
}

std::string PEGADATA(TVGet* field) { return PEGADATA(field, field ? field->cText() : rt().QVDATE()); }

std::function<bool(int, TVGet&)> pegadataKeys(const std::string& force) {
    return [force](int key, TVGet& g) {
        // Typed characters and Enter; the field's own codes (steps, paste,
        // Shift+Tab) never open it.
        const bool typed = (key >= 32 && key <= 255) || key == 13;
        if (!typed || !pegadataOpens(key, force)) return true;
        PEGADATA(&g, g.cText(), key, force);
        return false;
    };
}

// --- the special days -------------------------------------------------------------

namespace {

std::vector<std::string> bodas() {
    return {"01 Algodão "_cp, "02 Papel ", "03 Couro ", "05 Madeira ", "07 Lã "_cp, "10 Estanho ", "12 Seda ",
            "15 Porcelana ", "20 Cristal ", "25 Prata ", "30 Pérola "_cp, "35 Coral ", "40 Esmeralda ",
            "45 Rubi ", "50 Ouro ", "60 Diamante ", "70 Platina ", "75 Brilhante "};
}

void showBodas() {
    HouseDialog dlg("Anos/Bodas", 0, 0, 22, 30, rt().OTELAO);
    dlg.setObjectName("BODAS");
    dlg.setCentred(true);
    double row = 0.5;
    for (const std::string& b : bodas()) {
        houseSay(&dlg, row, 2, b);
        row += 1;
    }
    houseButton(&dlg, 13, 10, "&Sair", [&] { FECHAW(&dlg, "S"); }, 40, 12);
    rt().ui->runDialog(dlg);
}

}  // namespace

void QVDIAS() {
    Runtime& r = rt();
    // The indexes, when the table has none yet.
    if (findInFolder(r.DIRE_REDE, "DIAS.NTX").empty() && findInFolder(r.DIRE_REDE, "DIAS.CDX").empty()) {
        const schema::TableDef* def = schema::findTable("DIAS");
        std::vector<std::string> rows;
        for (const auto& ix : def->indexes)
            rows.push_back(schema::DictionaryRow{"DIAS", "DIAS", def->description, ix.tag, ix.key, ""}.text());
        ORDENA("*", rows);
    }
    const int before = r.areas.current();
    r.areas.select(0);
    if (!ABRIR_ARQ("DIAS", "DIAS", false, {"DIAS", "DIASD"})) {
        r.areas.select(before);
        return;
    }
    const int area = r.areas.current();
    dbf::Table& t = r.areas.cur();
    std::uint32_t found = 0;  // the day looked up (0: none)
    std::string pressed;
    for (;;) {
        t.setOrder(1);
        DEF_FONTE();
        HouseDialog dlg("Dias Especiais do Ano", 3, 10, 22, 62, r.OTELAO);
        dlg.setObjectName("QVDIAS");
        dlg.setCentred(true);
        auto* list = new QvBrowse(&dlg, t, t.controllingOrder());
        list->setObjectName("QVLIST");
        list->setFont(QVGET());
        list->setGeometry(16, 12, 380, 210);
        list->setColumns({{"DAT", "Data"}, {"DESC", "Dia D..."}});
        list->setZebra(r.QV_LINES);
        // The first special day of the working date's month (or the one found).
        bool placed = false;
        if (found != 0) {
            t.goTo(found);
            if (auto* o = t.controllingOrder()) placed = list->goToEntry({o->keyOf(t), found});
            found = 0;
        }
        if (!placed) list->seekNear(monthOf(r.QVDATE()).substr(0, 2));
        pressed.clear();
        list->onChoose = [&] {};
        houseButton(&dlg, 8.3, 8, "&Localizar", [&] { pressed = FECHAW(&dlg, "L"); }, 44, 12);
        houseButton(&dlg, 8.3, 30, "&Sair", [&] { pressed = FECHAW(&dlg, "S"); }, 44, 12);
        houseButton(&dlg, 8.3, 52, "&Bodas", [&] { pressed = FECHAW(&dlg, "B"); }, 44, 12);
        r.ui->runDialog(dlg);
        DEF_FONTE("F");
        if (pressed != "L") break;
        // Look a day up by its description.
        t.setOrder(2);
        t.goTop();
        QvEditArgs a;
        a.layout = 5;
        a.columns = {{"DESC", "Dia D..."}, {"DAT", "Data"}};
        a.alias = "DIAS";
        const std::string title = r.NOME;
        r.NOME = "Dias Especiais do Ano";
        if (QVEDIT(t, a) == 1 && !t.eof()) found = t.recNo();
        r.NOME = title;
    }
    r.areas.select(area);
    QVFECHAR("", area);
    r.areas.select(before);
    if (pressed == "B") showBodas();
}

// --- the resource calendar -----------------------------------------------------------

namespace {


class ResourceCalendar : public HouseDialog {
public:
    ResourceCalendar(const Ymd& start, bool single, std::vector<Ymd> picked)
        : HouseDialog("Calendario", 0, 0, 250, 260, rt().OTELAO, true),
          single_(single), picked_(std::move(picked)), date_(start) {
        setObjectName("DLG_CALENDAR");
        setCentred(true);
        resize(260, 250);
        caption_ = new QLabel(this);
        caption_->setObjectName("C1001");
        caption_->setGeometry(50, 6, 160, 20);
        caption_->setAlignment(Qt::AlignCenter);
        for (int i = 0; i < 42; ++i) {
            auto* b = new QPushButton(this);
            b->setObjectName(QString("C%1").arg(1009 + i));
            b->setGeometry(10 + (i % 7) * 34, 32 + (i / 7) * 26, 32, 24);
            b->setToolTip(toQ("Clique um dia para selecionar"));
            b->setAutoDefault(false);
            connect(b, &QPushButton::clicked, this, [this, i] { pick(i); });
            days_[size_t(i)] = b;
        }
        auto step = [this](int id, const char* text, const std::string& tip, int months, int x) {
            auto* b = new QPushButton(text, this);
            b->setObjectName(QString("C%1").arg(id));
            b->setToolTip(toQ(tip));
            b->setGeometry(x, 192, 28, 22);
            b->setAutoDefault(false);
            connect(b, &QPushButton::clicked, this, [this, months] { change(months); });
        };
        step(1054, "<<", "Volta calendário 1 ano"_cp, -12, 10);
        step(1053, "<", "Volta calendário 1 mes"_cp, -1, 40);
        step(1051, ">", "Avanca calendário 1 mes"_cp, 1, 192);
        step(1052, ">>", "Avanca calendário 1 ano"_cp, 12, 222);
        auto* ok = new QPushButton("&OK", this);
        ok->setObjectName("IDOK");
        ok->setGeometry(60, 220, 64, 24);
        connect(ok, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
        auto* cancel = new QPushButton("&Cancelar", this);
        cancel->setObjectName("IDCANCEL");
        cancel->setGeometry(136, 220, 64, 24);
        connect(cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
        lay();
    }

    const Ymd& date() const { return date_; }
    std::vector<Ymd> picked() const {
        auto v = picked_;
        std::sort(v.begin(), v.end());
        return v;
    }

private:
    // CHANGECAL: a month or a year; the first day of the new month.
    void change(int months) {
        Ymd first{date_.year, date_.month, 1};
        date_ = addMonths(first, months);
        lay();
    }

    // PICKADAY: toggles the day; in single mode a new pick in the month
    // first clears the previous one.
    void pick(int i) {
        const Ymd d = cells_[size_t(i)];
        auto it = std::find(picked_.begin(), picked_.end(), d);
        if (it != picked_.end()) {
            picked_.erase(it);
        } else {
            if (single_)
                picked_.erase(std::remove_if(picked_.begin(), picked_.end(),
                                             [&](const Ymd& p) { return p.year == d.year && p.month == d.month; }),
                               picked_.end());
            picked_.push_back(d);
        }
        date_ = d;
        lay();
    }

    void lay() {
        caption_->setText(toQ(calendarCaption(date_.year, date_.month)));
        const Ymd first{date_.year, date_.month, 1};
        const int offset = dayOfWeek(first) - 1;
        const int n = daysInMonth(date_.year, date_.month);
        for (int i = 0; i < 42; ++i) {
            QPushButton* b = days_[size_t(i)];
            const int day = i - offset + 1;
            if (day < 1 || day > n) {
                b->hide();
                cells_[size_t(i)] = Ymd{};
                continue;
            }
            const Ymd d{date_.year, date_.month, day};
            cells_[size_t(i)] = d;
            b->setText(QString::number(day));
            const bool on = std::find(picked_.begin(), picked_.end(), d) != picked_.end();
            b->setStyleSheet(on ? colourStyle(128, 0, 0) : colourStyle(0, 0, 0));
            b->show();
        }
    }

    bool single_;
    std::vector<Ymd> picked_;
    Ymd date_;
    QLabel* caption_ = nullptr;
    std::array<QPushButton*, 42> days_{};
    std::array<Ymd, 42> cells_{};
};

}  // namespace

std::string calendarCaption(int year, int month) {
    static const char* const names[] = {"Janeiro", "Fevereiro", "", "Abril", "Maio", "Junho", "Julho",
                                        "Agosto", "Setembro", "Outubro", "Novembro", "Dezembro"};
    std::string name = month == 3 ? "Março"_cp : std::string(month >= 1 && month <= 12 ? names[month - 1] : "");
    std::string y = std::to_string(year);
    if (y.size() < 6) y = std::string(6 - y.size(), ' ') + y;
    return name + y;
}

std::optional<Ymd> parseDateEpoch1950(const std::string& text) {
    if (auto d = parseDate(text)) return d;
    // "dd/mm/yy"
    if (text.size() >= 8 && text[2] == '/' && text[5] == '/') {
        std::string yy = text.substr(6);
        while (!yy.empty() && yy.back() == ' ') yy.pop_back();
        if (yy.size() == 2 && std::isdigit(static_cast<unsigned char>(yy[0])) &&
            std::isdigit(static_cast<unsigned char>(yy[1]))) {
            int y = std::stoi(yy);
            y += y >= 50 ? 1900 : 2000;
            return parseDate(text.substr(0, 6) + std::to_string(y));
        }
    }
    return std::nullopt;
}

std::string SHOWCALENDAR(const std::string& date) {
    const Ymd start = parseDateEpoch1950(date).value_or(todayYmd());
    ResourceCalendar dlg(start, true, {});
    if (rt().ui->runDialog(dlg) != QDialog::Accepted) return date.empty() ? formatDate(start) : date;
    return formatDate(dlg.date());
}

std::vector<std::string> GETDATES(const std::vector<std::string>& picked, const std::string& date) {
    std::vector<Ymd> in;
    for (const auto& p : picked)
        if (auto d = parseDateEpoch1950(p)) in.push_back(*d);
    Ymd start = parseDateEpoch1950(date).value_or(in.empty() ? todayYmd() : in.front());
    ResourceCalendar dlg(start, false, in);
    if (rt().ui->runDialog(dlg) != QDialog::Accepted) return picked;
    std::vector<std::string> out;
    for (const auto& d : dlg.picked()) out.push_back(formatDate(d));
    return out;
}

std::string DXO000DT(const std::string& date, TVGet* field, QWidget* next) {
    std::string out = SHOWCALENDAR(date);
    if (field) field->cText(out);
    if (next) next->setFocus();
    return out;
}

void registerCalendar() {
    TVGet::setDatePicker([](TVGet& g) { PEGADATA(&g, g.cText(), 999); });
    rt().routines.add("QVDIAS", [](const std::vector<std::string>&) { QVDIAS(); });
    rt().routines.add("PEGADATA", [](const std::vector<std::string>& a) {
        PEGADATA(nullptr, a.empty() ? rt().QVDATE() : a[0]);
    });
}

}  // namespace rv
