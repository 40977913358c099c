/*
 * Turns labelled figures into a Qt chart, shows it in a dialog where its look can be changed, and
 * prints it as a picture. ChartState holds all that describes the chart: chartStateOf fills it
 * from the caller's input, the menus and settings change it, and buildChart makes a new chart from
 * it each time instead of altering the old one. ChartDialog keeps its own copy of that state and
 * redraws after a change. Printing builds another chart from the same state, draws it off screen
 * into a temporary image and places that on the page.
 */
#include "output/chart.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QGraphicsScene>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QScatterSeries>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <set>

#include "framework/fonts.h"
#include "framework/house.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "framework/tvget.h"
#include "output/printer.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/text/decimal.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"

namespace rv {

namespace {

QFont chartFont(int points, bool bold = false, bool italic = false) {
    QFont f(QStringLiteral("Times New Roman"));
    f.setPointSize(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// Category texts the axis can hold: it keeps one of equal texts only, so a
// repeated label (a cost centre with income and expenses) gets trailing
// blanks that look the same.
QStringList distinctLabels(const std::vector<std::string>& labels, std::size_t count) {
    QStringList out;
    std::set<QString> seen;
    for (std::size_t i = 0; i < count; ++i) {
        // Positions beyond the given labels start from an empty text and grow by the same rule, so
        // each value still gets a category of its own. Two labels "Rent" become "Rent" and "Rent"
        // with one trailing blank.
        QString t = i < labels.size() ? toQ(labels[i]) : QString();
        while (!seen.insert(t).second) t += QLatin1Char(' ');
        out << t;
    }
    return out;
}

// A title as drawn: its runs of blanks kept as no-break spaces (the chart
// collapses runs of plain blanks).
QString titleText(const std::string& t) {
    QString q = toQ(t);
    const QChar blank(QLatin1Char(' '));
    for (qsizetype i = 0; i < q.size(); ++i) {
        // The left neighbour may already have been turned into a no-break space, so both kinds are
        // tested on that side. In "A  B" the first blank changes because of the one after it, the
        // second because of the one before; a single blank stays plain.
        const bool run = (i > 0 && (q[i - 1] == blank || q[i - 1] == QChar(0xA0))) ||
                         (i + 1 < q.size() && q[i + 1] == blank);
        if (q[i] == blank && run) q[i] = QChar(0xA0);
    }
    return q;
}

// A step of 1, 2 or 5 times a power of ten at least `raw`.
double niceStep(double raw) {
    // For 37 the power of ten below is 10, and 10 and 20 are too small, so the step is 50; for 0.3
    // it is 0.5. Zero or less has no logarithm to work with and gives 1.
    if (raw <= 0) return 1;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    // The tiny tolerance accepts a step that falls short only by floating-point rounding, which
    // would otherwise push an exact 20 up to 50.
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= raw * (1 - 1e-12)) return m * p;
    return 10 * p;
}

// The longest of the labels and the series decides how many categories are drawn; shorter ones are
// filled up, labels by distinctLabels and values by valueAt. Three labels with four values make
// four categories.
std::size_t valueCount(const ChartState& s) {
    std::size_t n = s.labels.size();
    for (const ChartSeriesData& d : s.series) n = std::max(n, d.values.size());
    return n;
}

double valueAt(const ChartSeriesData& d, std::size_t i) { return i < d.values.size() ? d.values[i] : 0.0; }

// Takes the series from `from` up to but not including `to`, each as one bar set, so they stand
// side by side within a category. The result has no parent until buildChart adds it to the chart,
// which then owns it.
QBarSeries* barSeries(const ChartState& s, std::size_t from, std::size_t to, std::size_t n) {
    auto* bars = new QBarSeries;
    for (std::size_t k = from; k < to; ++k) {
        const ChartSeriesData& d = s.series[k];
        auto* set = new QBarSet(toQ(d.name));
        for (std::size_t i = 0; i < n; ++i) *set << valueAt(d, i);
        set->setColor(d.colour);
        set->setBorderColor(d.colour.darker(130));
        set->setLabelFont(s.fonts[kValuesPart]);
        set->setLabelColor(s.colours[kValuesPart]);
        bars->append(set);
    }
    bars->setLabelsVisible(s.showValues);
    bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    // Counts significant digits; at Qt's default of 6, an amount such as 1234567.89 would be shown
    // rounded in exponent form.
    bars->setLabelsPrecision(12);
    return bars;
}

// Serves as the brush of a rectangular marker, which is how the cross gets drawn; the transparent
// ground lets the chart show between the strokes.
QImage crossMarker(const QColor& c) {
    QImage img(12, 12, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setPen(QPen(c, 2));
    p.drawLine(1, 1, 10, 10);
    p.drawLine(10, 1, 1, 10);
    return img;
}

// Makes scatter points or a line from one series. Missing values are drawn as 0, as in the bars,
// so the series of a chart cover the same categories.
QXYSeries* xySeries(const ChartState& s, const ChartSeriesData& d, bool points, std::size_t n) {
    QXYSeries* xy;
    if (points) {
        auto* sc = new QScatterSeries;
        sc->setMarkerSize(11);
        switch (s.pointStyle) {
        case PointStyle::Point:
            sc->setMarkerShape(QScatterSeries::MarkerShapeCircle);
            sc->setColor(d.colour);
            break;
        case PointStyle::Cross:
            sc->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
            sc->setBrush(crossMarker(d.colour));
            // Without this the outline of the rectangle that carries the cross would be visible
            // around it.
            sc->setPen(QPen(Qt::transparent));
            break;
        case PointStyle::Shape:
            sc->setMarkerShape(QScatterSeries::MarkerShapeRotatedRectangle);
            sc->setColor(d.colour);
            break;
        }
        xy = sc;
    } else {
        auto* line = new QLineSeries;
        QPen pen(d.colour);
        pen.setWidth(2);
        line->setPen(pen);
        // A line needs two points to be seen, so the marks also keep a series with a single
        // category visible.
        line->setPointsVisible(true);
        xy = line;
    }
    xy->setName(toQ(d.name));
    // The position itself is the x value: a category axis centres its categories on 0, 1, 2 and so
    // on, so the points meet the bars of a mixed chart.
    for (std::size_t i = 0; i < n; ++i) xy->append(double(i), valueAt(d, i));
    xy->setPointLabelsVisible(s.showValues);
    xy->setPointLabelsFormat(QStringLiteral("@yPoint"));
    xy->setPointLabelsFont(s.fonts[kValuesPart]);
    xy->setPointLabelsColor(s.colours[kValuesPart]);
    return xy;
}

void buildPie(QChart* chart, const ChartState& s, std::size_t n) {
    const QStringList labels = distinctLabels(s.labels, n);
    const std::size_t rings = s.series.size();
    for (std::size_t k = 0; k < rings; ++k) {
        const ChartSeriesData& d = s.series[k];
        auto* pie = new QPieSeries;
        pie->setName(toQ(d.name));
        // More series are drawn as rings around the first.
        if (rings > 1) {
            // Each ring begins where the one inside it ends. With two series the step is 0.425:
            // the first fills 0 to 0.425 and the second 0.425 to 0.85 of the plot.
            const double step = 0.85 / double(rings);
            pie->setHoleSize(k == 0 ? 0.0 : step * double(k));
            pie->setPieSize(step * double(k + 1));
        } else {
            pie->setPieSize(0.8);
        }
        for (std::size_t i = 0; i < n; ++i) {
            const double v = valueAt(d, i);
            // Slices may share a text, so the blanks added to tell labels apart are dropped again.
            QString text = labels[int(i)].trimmed();
            if (s.showValues) text += QStringLiteral(" (") + QString::number(v, 'f', 2) + QLatin1Char(')');
            // A negative value gets an empty slice, as Qt would take it as positive and draw -5
            // like 5; the label still shows the true figure.
            QPieSlice* slice = pie->append(text, std::max(0.0, v));
            slice->setLabelVisible(s.showValues);
            slice->setLabelFont(s.fonts[kValuesPart]);
            slice->setLabelColor(s.colours[kValuesPart]);
        }
        // The legend has markers for a series only once it is in the chart, so adding comes before
        // hiding them.
        chart->addSeries(pie);
        // Only the first ring names its slices in the legend.
        if (k > 0)
            for (QLegendMarker* m : chart->legend()->markers(pie)) m->setVisible(false);
    }
}

}  // namespace

// An index outside the table takes the nearest end: -1 gives blue and 5 gives green.
QColor defaultSeriesColour(int index) {
    static const QColor colours[] = {QColor(0, 0, 255), QColor(255, 0, 0), QColor(0, 255, 0)};
    return colours[std::clamp(index, 0, 2)];
}

// The common font and colour are set first and the exceptions after them; in the other order the
// fill would wipe them out.
ChartState::ChartState() {
    for (QFont& f : fonts) f = chartFont(10);
    fonts[kTitlePart] = chartFont(18, true, true);
    colours.fill(QColor(0, 0, 0));
    colours[kTitlePart] = QColor(55, 55, 55);
    colours[kHorizontalLabelsPart] = QColor(0, 0, 128);
    colours[kVerticalLabelsPart] = QColor(128, 0, 0);
}

// Reads the state without changing it and returns a chart without an owner: the dialog passes it
// to its view and chartImage to its scene. Calling it again is how a change becomes visible.
QChart* buildChart(const ChartState& s) {
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundBrush(s.background);
    chart->setBackgroundRoundness(0);
    chart->setTitle(s.showTitle ? titleText(s.title) : QString());
    chart->setTitleFont(s.fonts[kTitlePart]);
    chart->setTitleBrush(s.colours[kTitlePart]);
    QLegend* legend = chart->legend();
    legend->setVisible(s.showLegend);
    legend->setAlignment(Qt::AlignBottom);
    legend->setFont(s.fonts[kLegendsPart]);
    legend->setLabelColor(s.colours[kLegendsPart]);
    const std::size_t n = valueCount(s);
    // A pie has no axes and names its own slices in the legend, so it leaves before the axis work
    // and before the hiding of nameless series below.
    if (s.type == ChartType::Pie) {
        buildPie(chart, s, n);
        return chart;
    }

    auto* xAxis = new QBarCategoryAxis;
    xAxis->append(distinctLabels(s.labels, n));
    xAxis->setGridLineVisible(s.xGrid);
    xAxis->setLabelsVisible(s.showHorizontalLabels);
    xAxis->setLabelsFont(s.fonts[kHorizontalLabelsPart]);
    xAxis->setLabelsColor(s.colours[kHorizontalLabelsPart]);
    xAxis->setTitleText(titleText(s.categoryTitle));
    xAxis->setTitleFont(s.fonts[kHorizontalTextPart]);
    xAxis->setTitleBrush(s.colours[kHorizontalTextPart]);

    // Both limits start at 0, so the axis takes in zero even when the values are all positive or
    // all negative, and bars grow from their base.
    double lo = 0, hi = 0;
    for (const ChartSeriesData& d : s.series)
        for (double v : d.values) lo = std::min(lo, v), hi = std::max(hi, v);
    // Happens when there is no value other than 0; a range of 0 to 1 avoids an axis of no height.
    if (hi <= lo) hi = lo + 1;
    // The lower limit keeps the division below from having a zero divisor.
    const int ranges = std::clamp(s.ranges, 1, 99);
    const double step = niceStep((hi - lo) / ranges);
    // Both ends move outward to whole steps. With values up to 370 and 10 ranges, 37 becomes a
    // step of 50 and the axis runs from 0 to 400; the small tolerance keeps a rounding error in
    // 400 / 50 from adding a ninth step.
    lo = std::floor(lo / step + 1e-9) * step;
    hi = std::ceil(hi / step - 1e-9) * step;
    auto* yAxis = new QValueAxis;
    yAxis->setRange(lo, hi);
    // Ticks stand at both ends, so there is one more than the steps: 400 / 50 gives 9. `ranges` is
    // therefore a guide for the step and not the exact number of divisions.
    yAxis->setTickCount(int(std::lround((hi - lo) / step)) + 1);
    yAxis->setLabelFormat(step >= 1 ? QStringLiteral("%.0f") : QStringLiteral("%.2f"));
    yAxis->setGridLineVisible(s.yGrid);
    yAxis->setLabelsVisible(s.showVerticalLabels);
    yAxis->setLabelsFont(s.fonts[kVerticalLabelsPart]);
    yAxis->setLabelsColor(s.colours[kVerticalLabelsPart]);
    yAxis->setTitleText(titleText(s.valueTitle));
    yAxis->setTitleFont(s.fonts[kVerticalTextPart]);
    yAxis->setTitleBrush(s.colours[kVerticalTextPart]);
    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(yAxis, Qt::AlignLeft);

    // A mixed chart draws its first series as bars and the others as lines, so the order of the
    // series matters there.
    std::vector<QAbstractSeries*> made;
    switch (s.type) {
    case ChartType::Bars:
        made.push_back(barSeries(s, 0, s.series.size(), n));
        break;
    case ChartType::Mix:
        if (!s.series.empty()) made.push_back(barSeries(s, 0, 1, n));
        for (std::size_t k = 1; k < s.series.size(); ++k) made.push_back(xySeries(s, s.series[k], false, n));
        break;
    default:
        for (const ChartSeriesData& d : s.series) made.push_back(xySeries(s, d, s.type == ChartType::Points, n));
        break;
    }
    for (QAbstractSeries* m : made) {
        // Axes and series must both be in the chart before they can be attached, so the axes were
        // added above and each series goes in here first.
        chart->addSeries(m);
        m->attachAxis(xAxis);
        m->attachAxis(yAxis);
    }
    // A series without a name has nothing to say in the legend.
    bool named = false;
    for (QLegendMarker* m : legend->markers()) {
        if (m->label().trimmed().isEmpty()) m->setVisible(false);
        else named = true;
    }
    if (!named) legend->setVisible(false);
    return chart;
}

ChartState chartStateOf(const ChartInput& in) {
    ChartState s;
    s.title = in.title;
    s.valueTitle = in.valueTitle;
    s.labels = in.labels;
    // The entries pair a label with its long text: label "01" and legend "Rent" give "01=Rent". A
    // legend beyond the labels begins with the equals sign.
    for (std::size_t i = 0; i < in.legends.size(); ++i)
        s.legends.push_back((i < in.labels.size() ? in.labels[i] : std::string()) + "=" + in.legends[i]);
    s.series.push_back({in.name1, in.values1, defaultSeriesColour(0)});
    // A name shorter than two characters means the series is not wanted, whatever its values. The
    // colours go by the argument's place, so the third series stays green even when the second is
    // left out.
    if (in.name2.size() >= 2) s.series.push_back({in.name2, in.values2, defaultSeriesColour(1)});
    if (in.name3.size() >= 2) s.series.push_back({in.name3, in.values3, defaultSeriesColour(2)});
    s.type = in.pie ? ChartType::Pie : ChartType::Bars;
    return s;
}

// Goes by the sum of the first series in hundredths: 0.004 gives 0.4, which rounds to 0 and counts
// as empty, while 0.01 does not.
bool chartIsEmpty(const ChartInput& in) {
    long double sum = 0;
    for (double v : in.values1) sum += v;
    return std::llround(double(sum * 100)) == 0;
}

std::vector<std::string> AGETSERIES(const ChartState& s) {
    std::vector<std::string> names;
    for (const ChartSeriesData& d : s.series) names.push_back(d.name);
    return names;
}

// The order is part of the contract: SHOW_MENU uses the row chosen as the index into the state's
// fonts and colours, so the items must follow the numbering of the parts.
std::vector<std::string> chartFontMenuItems() {
    std::vector<std::string> items;
    for (const char* t : {"&T\xedtulo", "&Etiquetas Horiz.", "&Etiquetas Vert. ", "&Legendas", "&Subt\xedtulo",
                          "&Texto Vert.", "&Texto Horiz.", "&Valores"})
        items.push_back(padr(t, 17));
    return items;
}

namespace {

// The series' names as the lists show them ("Série n" for one without).
std::vector<std::string> seriesCaptions(const ChartState& s) {
    std::vector<std::string> out = AGETSERIES(s);
    for (std::size_t i = 0; i < out.size(); ++i)
        if (trim(out[i]).empty()) out[i] = "S\xe9rie " + std::to_string(i + 1);
    return out;
}

}  // namespace

// On opening, the list shows the label and legend pairs; after the settings it shows the labels or
// the series names, as the pie option there says.
std::vector<std::string> chartComboItems(const ChartState& s, bool fromSettings) {
    if (!fromSettings) return s.legends;
    return s.piePeriod ? s.labels : seriesCaptions(s);
}

// --- the font menu ---------------------------------------------------------------

namespace {

// The font chooser, then the colour chooser, for one part.
bool chooseFontAndColour(ChartState& s, int part, QWidget* parent) {
    // The two choosers are independent: cancelling the font still opens the colours, and accepting
    // either one makes the result true.
    bool changed = false;
    {
        // The chooser lists installed families: it starts on the family that
        // serves the part's font (Liberation Serif for Times New Roman).
        QFont current = s.fonts[std::size_t(part)];
        current.setFamily(QFontInfo(current).family());
        QFontDialog fd(current, parent);
        fd.setObjectName("FONTE");
        fd.setWindowTitle(QStringLiteral("Fonte"));
        fd.setOption(QFontDialog::DontUseNativeDialog);
        if (rt().ui->runDialog(fd) == QDialog::Accepted) {
            s.fonts[std::size_t(part)] = fd.selectedFont();
            changed = true;
        }
    }
    QColorDialog cd(s.colours[std::size_t(part)], parent);
    cd.setObjectName("COR");
    cd.setWindowTitle(QStringLiteral("Cor"));
    cd.setOption(QColorDialog::DontUseNativeDialog);
    if (rt().ui->runDialog(cd) == QDialog::Accepted && cd.selectedColor().isValid()) {
        s.colours[std::size_t(part)] = cd.selectedColor();
        changed = true;
    }
    return changed;
}

}  // namespace

// `row` and `col` are pixels within `dlg`. The popup lives in an inner block so that it is gone
// before the choosers open, and closing it without a choice leaves -1 and returns false.
bool SHOW_MENU(QWidget* dlg, int row, int col, ChartState& s) {
    const std::vector<std::string> items = chartFontMenuItems();
    int chosen = -1;
    {
        QDialog menu(dlg, Qt::Popup);
        menu.setObjectName("SHOW_MENU");
        auto* box = new QVBoxLayout(&menu);
        box->setContentsMargins(2, 2, 2, 2);
        box->setSpacing(0);
        for (std::size_t i = 0; i < items.size(); ++i) {
            auto* b = new QPushButton(toQ(items[i]), &menu);
            b->setFlat(true);
            b->setStyleSheet(QStringLiteral("text-align: left; padding: 3px 12px;"));
            QObject::connect(b, &QPushButton::clicked, &menu, [&menu, &chosen, i] {
                chosen = int(i);
                menu.accept();
            });
            box->addWidget(b);
        }
        menu.adjustSize();
        // A popup is a window of its own, so the place within the dialog has to be converted to
        // screen coordinates.
        if (dlg) menu.move(dlg->mapToGlobal(QPoint(col, row)));
        rt().ui->runDialog(menu);
    }
    if (chosen < 0) return false;
    return chooseFontAndColour(s, chosen, dlg);
}

// The combo lists the series in their order, so its index is also the series' index. The colour
// goes straight into the state, which cancelling the settings does not undo.
bool SELCOLOR(QComboBox* combo, ChartState& s, QWidget* parent) {
    const int i = combo ? combo->currentIndex() : -1;
    if (i < 0 || std::size_t(i) >= s.series.size()) return true;
    QColorDialog cd(s.series[std::size_t(i)].colour, parent);
    cd.setObjectName("COR");
    cd.setWindowTitle(QStringLiteral("Cor"));
    cd.setOption(QColorDialog::DontUseNativeDialog);
    if (rt().ui->runDialog(cd) == QDialog::Accepted && cd.selectedColor().isValid())
        s.series[std::size_t(i)].colour = cd.selectedColor();
    return true;
}

// --- the settings --------------------------------------------------------------

namespace {

// Places a widget in pixels and returns it with its own type, so creating, placing and keeping it
// fit in one expression.
template <class W>
W* at(W* w, int x, int y, int width, int height) {
    w->setGeometry(x, y, width, height);
    return w;
}

QComboBox* comboAt(QWidget* owner, const char* name, int x, int y, int width, const std::vector<std::string>& items,
                   int current) {
    auto* c = new QComboBox(owner);
    c->setObjectName(name);
    for (const std::string& t : items) c->addItem(toQ(t));
    // An empty list has a count of 0, so the clamp leaves -1, Qt's value for no selection.
    c->setCurrentIndex(std::clamp(current, -1, c->count() - 1));
    return at(c, x, y, width, 22);
}

}  // namespace

// Most controls work on copies or on their own state, which is read back only after Aplicar.
// Series colours and the point style change `s` at once, so `redraw` records them and a cancelled
// dialog can still return true.
bool CHG_OPTIONS(ChartState& s, QWidget* parent) {
    bool redraw = false;
    DEF_FONTE();
    HouseDialog dlg("Configura\xe7\xf5" "es", 0, 0, 330, 470, parent, true);
    dlg.setObjectName("CHG_OPTIONS");
    dlg.setCentred(true);

    at(new TVBox(0, 0, 0, 0, "Visualizar", &dlg), 8, 6, 150, 118);
    auto* title = at(houseCheckBox(&dlg, 0, 0, "T\xedtulo", s.showTitle), 18, 26, 130, 20);
    auto* hLabels = at(houseCheckBox(&dlg, 0, 0, "E. Horizontais", s.showHorizontalLabels), 18, 48, 130, 20);
    auto* vLabels = at(houseCheckBox(&dlg, 0, 0, "E. Verticais", s.showVerticalLabels), 18, 70, 130, 20);
    auto* legends = at(houseCheckBox(&dlg, 0, 0, "Legendas", s.showLegend), 18, 92, 130, 20);

    at(new TVBox(0, 0, 0, 0, "Grade", &dlg), 8, 130, 150, 72);
    // The names cross over on purpose: horizontal grid lines belong to the value axis, vertical
    // ones to the category axis.
    auto* hGrid = at(houseCheckBox(&dlg, 0, 0, "Horizontal", s.yGrid), 18, 150, 130, 20);
    auto* vGrid = at(houseCheckBox(&dlg, 0, 0, "Vertical", s.xGrid), 18, 172, 130, 20);

    int ranges = s.ranges;
    at(houseSay(&dlg, 0, 0, "Espa\xe7o"), 12, 214, 60, 18);
    auto* rangesField = new TVGet(&dlg, fieldAt("ESPACO", GetBinding::of(ranges), 0, 0, 30, "99"));
    at(rangesField, 80, 212, 36, 22);

    const int right = 172;
    at(houseSay(&dlg, 0, 0, "Tipo de Gr\xe1" "fico"), right, 10, 130, 18);
    // The types are numbered from 1 in the order of this list, and the index plus 1 becomes the
    // type again on applying, so the list and ChartType must be kept in step.
    auto* type = comboAt(&dlg, "TIPO", right, 28, 130, {"Barras", "Linhas", "Pontos", "Pizza", "Mix"},
                         int(s.type) - 1);
    at(houseSay(&dlg, 0, 0, "Cores dos Dados"), right, 56, 130, 18);
    auto* colours = comboAt(&dlg, "CORES", right, 74, 130, seriesCaptions(s), 0);
    at(houseSay(&dlg, 0, 0, "Tipo de ponto"), right, 102, 130, 18);
    auto* point = comboAt(&dlg, "PONTO", right, 120, 130, {"Ponto", "Cruz", "Forma"}, int(s.pointStyle) - 1);
    // `activated` also fires when the current entry is picked again, so the colour of the series
    // already shown can be changed. SELCOLOR stands first in the expression because an earlier
    // true `redraw` would skip the call.
    QObject::connect(colours, &QComboBox::activated, &dlg, [&] { redraw = SELCOLOR(colours, s, &dlg) || redraw; });
    QObject::connect(point, &QComboBox::activated, &dlg, [&](int i) {
        s.pointStyle = PointStyle(i + 1);
        redraw = true;
    });

    at(new TVBox(0, 0, 0, 0, "Valores - Pizza", &dlg), 312, 6, 150, 72);
    RadioGroup* pie = houseRadioGroup(&dlg, 0, 0, {"Dados", "Per\xedodo"}, 0, 8, s.piePeriod ? 2 : 1);
    pie->setObjectName("PIZZA");
    at(pie, 322, 26, 130, 46);

    // The field edits a text of fixed width, so the title is padded to 30 places here and trimmed
    // when applied.
    std::string titleText = padr(s.title, 30);
    at(houseSay(&dlg, 0, 0, "T\xedtulo"), 12, 246, 60, 18);
    auto* titleField = new TVGet(&dlg, fieldAt("TITULO", GetBinding::of(titleText), 0, 0, 200));
    at(titleField, 80, 244, 256, 22);
    auto* values = at(houseCheckBox(&dlg, 0, 0, "Exibir Valores", s.showValues), 350, 246, 116, 20);

    bool apply = false;
    houseButton(&dlg, 0, 0, "&Aplicar", [&] {
        apply = true;
        dlg.accept();
    })->setGeometry(90, 288, 90, 26);
    HouseButton* save = houseButton(&dlg, 0, 0, "&Salvar", [] {});
    save->setGeometry(190, 288, 90, 26);
    save->setEnabled(false);
    houseButton(&dlg, 0, 0, "&Cancelar", [&] { dlg.reject(); })->setGeometry(290, 288, 90, 26);
    rt().ui->runDialog(dlg);
    DEF_FONTE("F");
    if (!apply) return redraw;

    s.showTitle = title->isChecked();
    s.showHorizontalLabels = hLabels->isChecked();
    s.showVerticalLabels = vLabels->isChecked();
    s.showLegend = legends->isChecked();
    s.yGrid = hGrid->isChecked();
    s.xGrid = vGrid->isChecked();
    // A typed 0 becomes 1, so the stored value is one buildChart can divide by.
    s.ranges = std::clamp(ranges, 1, 99);
    s.type = ChartType(std::clamp(type->currentIndex() + 1, 1, 5));
    s.piePeriod = pie->value() == 2;
    s.title = trim(titleText);
    s.showValues = values->isChecked();
    return true;
}

// --- printing ------------------------------------------------------------------

int cmToDots(double cm) { return int(std::lround(cm / 2.54 * print::kDpi)); }

// A width of 9.50 cm is 1122 dots, and 1122 x 96 / 300 gives a sheet about 359 units wide on which
// the chart is laid out.
QImage chartImage(const ChartState& s, int width, int height) {
    // An image without width or height would be null and could not be painted on, hence at least
    // one dot each way.
    QImage img(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    img.setDotsPerMeterX(int(std::lround(print::kDpi / 0.0254)));
    img.setDotsPerMeterY(int(std::lround(print::kDpi / 0.0254)));
    img.fill(s.background);
    // The chart is laid out at the screen's resolution on a sheet of the
    // rectangle's size, then drawn scaled to 300 dots per inch: its fonts
    // keep their sizes in points on paper.
    const double screenDpi = 96.0;
    const QSizeF logical(width * screenDpi / print::kDpi, height * screenDpi / print::kDpi);
    QGraphicsScene scene;
    QChart* chart = buildChart(s);
    // The scene takes ownership, so the chart is destroyed with it when the function ends.
    scene.addItem(chart);
    chart->setGeometry(QRectF(QPointF(0, 0), logical));
    scene.setSceneRect(QRectF(QPointF(0, 0), logical));
    // Let the chart lay its items out before drawing.
    for (int i = 0; i < 2; ++i) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    scene.render(&p, QRectF(0, 0, width, height), QRectF(QPointF(0, 0), logical));
    // Painting is ended before the image is handed out, so that no painter is still active on it.
    p.end();
    return img;
}

// Takes centimetres and refuses a rectangle that comes to no dots. False means that no page was
// begun; the temporary image is made before printing starts, so a failure to save it costs no
// paper.
bool PRINT(const ChartState& s, double top, double left, double width, double height) {
    const int x = cmToDots(left), y = cmToDots(top), w = cmToDots(width), h = cmToDots(height);
    if (w <= 0 || h <= 0) return false;
    // Numbers the images within one run of the program, so two printings do not share a file name.
    static std::atomic<int> serial{0};
    const std::string name = "QVGRAF" + std::to_string(++serial) + ".PNG";
    const std::string png = hostPath(rt().DIR_TEMP + name).string();
    if (!chartImage(s, w, h).save(QString::fromStdString(png), "PNG")) {
        rt().ui->inform("N\xe3o foi poss\xedvel gravar a imagem do gr\xe1" "fico em " + rt().DIR_TEMP + name,
                        "Imprimir");
        return false;
    }
    TPrinter& o = PRINTBEGIN("TGraph", false, true);
    o.StartPage();
    const HostPath logo = findInFolder(rt().DIRE_REDE, "KEVBE.BMP");
    if (logo) o.SayBitmap(10, 10, logo.str(), 840, 570);
    // SayBitmap takes the row before the column, so y precedes x, while the size is given as width
    // and then height.
    o.SayBitmap(y, x, png, w, h);
    o.EndPage();
    PRINTEND();
    // The file is discarded only after PRINTEND, when the page that uses it is finished.
    discardFile(png);
    return true;
}

// The Decimals are bound to the fields and hold what was typed once the dialog closes. The inner
// block destroys the dialog before the closing DEF_FONTE call; cancelling returns false without
// printing.
bool GETPRTCOORS(const ChartState& s, QWidget* parent) {
    Decimal top = Decimal::parse("4.50", 2), left = Decimal::parse("2.50", 2);
    Decimal width = Decimal::parse("9.50", 2), height = Decimal::parse("8.00", 2);
    bool confirm = false;
    DEF_FONTE();
    {
        HouseDialog dlg("Imprimir", 0, 0, 190, 250, parent, true);
        dlg.setObjectName("GETPRTCOORS");
        dlg.setCentred(true);
        int y = 12;
        // Each call adds one line and moves `y` down by 28, so the order of the calls is the order
        // on screen: 12, 40, 68 and 96.
        auto row = [&](const std::string& label, const char* name, Decimal& v) {
            at(houseSay(&dlg, 0, 0, label), 14, y + 2, 70, 18);
            at(new TVGet(&dlg, fieldAt(name, GetBinding::of(v), 0, 0, 40, "99.99")), 90, y, 56, 22);
            y += 28;
        };
        row("Topo    ", "TOPO", top);
        row("Esquerda", "ESQUERDA", left);
        row("Largura ", "LARGURA", width);
        row("Altura  ", "ALTURA", height);
        at(houseSay(&dlg, 0, 0, "(cmtr)  "), 156, 14, 60, 18);
        houseButton(&dlg, 0, 0, "&Confirmar", [&] {
            confirm = true;
            dlg.accept();
        })->setGeometry(20, 132, 96, 26);
        houseButton(&dlg, 0, 0, "&Cancelar", [&] { dlg.reject(); })->setGeometry(130, 132, 96, 26);
        rt().ui->runDialog(dlg);
    }
    DEF_FONTE("F");
    if (!confirm) return false;
    return PRINT(s, top.toDouble(), left.toDouble(), width.toDouble(), height.toDouble());
}

// --- the dialog ----------------------------------------------------------------

namespace {

class ChartDialog : public HouseDialog {
public:
    ChartDialog(ChartState state, QWidget* parent)
        : HouseDialog("QV Gr\xe1" "fico", 0, 0, 600, 820, parent, true), s_(std::move(state)) {
        setObjectName("QV_GRAFICO");
        setCentred(true);
        struct B {
            const char* caption;
            const char* tip;
            std::function<void()> act;
        };
        const std::vector<B> buttons = {
            {"Print", "Imprimir", [this] { GETPRTCOORS(s_, this); }},
            {"Bars", "Barras", [this] { setType(ChartType::Bars); }},
            {"Lines", "Linhas", [this] { setType(ChartType::Lines); }},
            {"Points", "Pontos", [this] { setType(ChartType::Points); }},
            {"Pie", "Pizza", [this] { setType(ChartType::Pie); }},
            {"xGrid", "xGrade", [this] {
                 s_.xGrid = !s_.xGrid;
                 redraw();
             }},
            {"yGrid", "yGrade", [this] {
                 s_.yGrid = !s_.yGrid;
                 redraw();
             }},
            {"Fonts", "Fontes", [this] {
                 // The menu opens under the button.
                 if (SHOW_MENU(this, fonts_->geometry().bottom() + 1, fonts_->geometry().left(), s_)) redraw();
             }},
            {"Tools", "Configuracoes", [this] {
                 if (CHG_OPTIONS(s_, this)) {
                     fillCombo(chartComboItems(s_, true));
                     redraw();
                 }
             }},
        };
        int x = 6;
        for (const B& b : buttons) {
            HouseButton* hb = houseButton(this, 0, 0, b.caption, b.act);
            // Kept so that the font menu can be placed under this button when it is clicked.
            if (std::string(b.caption) == "Fonts") fonts_ = hb;
            hb->setToolTip(toQ(b.tip));
            hb->setGeometry(x, 6, 62, 26);
            x += 66;
        }
        combo_ = new QComboBox(this);
        combo_->setObjectName("LEGENDAS");
        // The nine buttons leave x at 600, so the list starts at 606 and is 202 wide.
        combo_->setGeometry(x + 6, 6, 820 - x - 18, 24);
        fillCombo(chartComboItems(s_, false));
        view_ = new QChartView(this);
        view_->setObjectName("GRAFICO");
        view_->setRenderHint(QPainter::Antialiasing);
        view_->setGeometry(6, 38, 808, 556);
        // Must come after combo_ and view_ are made, since redraw uses both.
        redraw();
    }
    ~ChartDialog() override {
        // This runs before the base class destroys the child widgets, so the view can still be
        // asked for its chart.
        if (view_) delete view_->chart();
    }

    const ChartState& state() const { return s_; }

private:
    void setType(ChartType t) {
        s_.type = t;
        redraw();
    }
    void fillCombo(const std::vector<std::string>& items) {
        combo_->clear();
        for (const std::string& t : items) combo_->addItem(toQ(t));
        combo_->setCurrentIndex(combo_->count() > 0 ? 0 : -1);
    }
    void redraw() {
        // Replacing a view's chart gives the old one back to the caller, so it is deleted here,
        // after the new one is in place; otherwise each change would leave a chart behind.
        QChart* old = view_->chart();
        view_->setChart(buildChart(s_));
        delete old;
        combo_->setVisible(s_.type == ChartType::Pie);
    }

    ChartState s_;
    HouseButton* fonts_ = nullptr;
    QComboBox* combo_ = nullptr;
    QChartView* view_ = nullptr;
};

}  // namespace

// Refuses input without figures before any window opens. The dialog works on a state of its own,
// so the caller's input stays as it was, and the block destroys it before the closing DEF_FONTE
// call.
void QV_GRAFICO(const ChartInput& in) {
    if (chartIsEmpty(in)) {
        QV_ENTER(2, "Sem informa\xe7\xf5" "es p/Gr\xe1" "fico");
        return;
    }
    DEF_FONTE();
    {
        ChartDialog dlg(chartStateOf(in), rt().OTELAO);
        rt().ui->runDialog(dlg);
    }
    DEF_FONTE("F");
}

void QV_GRAFICO(const std::string& title, const std::string& valueTitle, const std::vector<std::string>& legends,
                const std::vector<std::string>& labels, const std::vector<double>& values1, const std::string& name1,
                const std::vector<double>& values2, const std::string& name2, const std::vector<double>& values3,
                const std::string& name3, bool pie) {
    // The values are matched to the members of ChartInput by position, so their order here must
    // follow its declaration.
    QV_GRAFICO(ChartInput{title, valueTitle, legends, labels, values1, name1, values2, name2, values3, name3, pie});
}

}  // namespace rv
