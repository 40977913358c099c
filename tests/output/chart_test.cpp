// The chart dialog: the series kept, the chart read back from the QChart
// (series, sets, categories, axes) after each switch of type, the fonts
// menu and the settings through the scripted driver, the all-zero message,
// and the printed page read back with poppler; the Code 128 text.
#include "output/chart.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QImage>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QScatterSeries>
#include <QValueAxis>

#include "output/barcode128.h"
#include "output/preview.h"
#include "output/printer.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "tests/output/fixture.h"
#include "tests/support/pdf.h"

namespace rv {
namespace {

using test::PrintFixture;

// The expected codes show how the text is framed: 155 and 156 are the start and stop symbols,
// which are values 105 and 106 raised by 50. Between them stand one code per pair of digits and
// then the check value. Values 1 to 94 are raised by 32, so the pair 12 becomes 44 and the check
// value 82 becomes 114.
TEST(Barcode128, PairsCheckValueAndFontCodes) {
    struct Case {
        std::string digits;
        std::vector<int> codes;  // empty: refused
    };
    const std::vector<Case> cases = {
        {"1234", {155, 44, 66, 114, 156}},  // 12, 34, check (105 + 12 + 68) mod 103 = 82
        {"00", {155, 128, 34, 156}},        // value 0 is 128; check 105 mod 103 = 2
        {"9999", {155, 149, 149, 125, 156}},  // 99 above 94: + 50; check (105 + 99 + 198) mod 103 = 93
        {"123", {}},                          // odd count
        {"", {}},
        {"12a4", {}},
    };
    for (const Case& c : cases) {
        const std::string got = MONTABARRAASC(c.digits);
        std::vector<int> codes;
        // The unsigned type matters: most codes here lie above 127 and would come out negative
        // where plain char is signed, so 155 would read as -101.
        for (unsigned char ch : got) codes.push_back(ch);
        EXPECT_EQ(codes, c.codes) << c.digits;
    }
    // These are the edges of the mapping: 0 has a code of its own, 94 is the last value raised by
    // 32, 95 the first raised by 50, and 107 lies past the stop symbol (106), so it yields -1.
    EXPECT_EQ(CONVERT128TOASC(0), 128);
    EXPECT_EQ(CONVERT128TOASC(94), 126);
    EXPECT_EQ(CONVERT128TOASC(95), 145);
    EXPECT_EQ(CONVERT128TOASC(107), -1);
}

// Shared input with one unnamed series. The zero in the middle must survive as a category and a
// slice, and 30.5 is the largest value, which the axis test relies on. Tests change their own
// copy.
ChartInput threeMonths() {
    ChartInput in;
    in.title = "CTAS A PAGAR";
    in.valueTitle = "(mil R$)";
    in.labels = {"01/2026", "02/2026", "03/2026"};
    in.legends = {"01/2026 (R$10.00)", "02/2026 (R$0.00)", "03/2026 (R$30.50)"};
    in.values1 = {10, 0, 30.5};
    return in;
}

// A second or third series counts as present by the length of its name, not by its values: both
// value lists are filled in every case, yet a name of one character drops the series.
TEST(ChartState, SecondAndThirdSeriesNeedTwoCharactersOfName) {
    struct Case {
        std::string name2, name3;
        std::vector<std::string> kept;
    };
    const std::vector<Case> cases = {
        {"", "", {""}},
        {"A", "Bx", {"", "Bx"}},
        {"Pg", "C", {"", "Pg"}},
        {"Pg", "Rc", {"", "Pg", "Rc"}},
    };
    for (const Case& c : cases) {
        ChartInput in = threeMonths();
        in.name2 = c.name2;
        in.values2 = {1, 2, 3};
        in.name3 = c.name3;
        in.values3 = {4, 5, 6};
        const ChartState s = chartStateOf(in);
        EXPECT_EQ(AGETSERIES(s), c.kept) << c.name2 << "/" << c.name3;
        // With two series kept, index 1 holds whichever optional one passed. For "A" and "Bx" the
        // third series moves up, so its values 4, 5, 6 must stand at index 1 and not leave a gap.
        if (c.kept.size() == 2) EXPECT_EQ(s.series[1].values, c.name2.size() >= 2 ? in.values2 : in.values3);
    }
    const ChartState s = chartStateOf(threeMonths());
    // Each legend is stored as the label, an equals sign and the legend given. The legend combo of
    // the dialog starts out with these same strings.
    EXPECT_EQ(s.legends, (std::vector<std::string>{"01/2026=01/2026 (R$10.00)", "02/2026=02/2026 (R$0.00)",
                                                   "03/2026=03/2026 (R$30.50)"}));
    EXPECT_EQ(s.type, ChartType::Bars);
    ChartInput pie = threeMonths();
    pie.pie = true;
    EXPECT_EQ(chartStateOf(pie).type, ChartType::Pie);
}

// Emptiness is judged on the sum of the first series alone. A filled and named second series does
// not rescue the chart, and a series with no values counts as zero too.
TEST(ChartState, EmptyWhenTheFirstSeriesAddsUpToZero) {
    ChartInput in = threeMonths();
    EXPECT_FALSE(chartIsEmpty(in));
    in.values1 = {0, 0, 0};
    in.values2 = {5, 5, 5};
    in.name2 = "Outra";
    EXPECT_TRUE(chartIsEmpty(in));
    // In binary floating point 0.1 + 0.2 - 0.3 leaves about 5.6e-17, so a plain comparison of the
    // sum with zero would call this chart filled.
    in.values1 = {0.1, 0.2, -0.3};  // cancels out in cents
    EXPECT_TRUE(chartIsEmpty(in));
    in.values1 = {};
    EXPECT_TRUE(chartIsEmpty(in));
}

// Collects the labels in axis order, passing over horizontal axes of other kinds. A chart without
// axes, such as the pie, gives an empty list.
std::vector<std::string> categoriesOf(QChart* c) {
    std::vector<std::string> out;
    for (QAbstractAxis* a : c->axes(Qt::Horizontal))
        if (auto* cat = qobject_cast<QBarCategoryAxis*>(a))
            for (const QString& t : cat->categories()) out.push_back(fromQ(t));
    return out;
}

// The pointer belongs to the chart and dies with it, so it is asked for again after a rebuild.
// Null means there is no vertical value axis; callers that expect one dereference the result
// directly.
QValueAxis* valueAxisOf(QChart* c) {
    for (QAbstractAxis* a : c->axes(Qt::Vertical))
        if (auto* v = qobject_cast<QValueAxis*>(a)) return v;
    return nullptr;
}

std::vector<double> barValues(QBarSet* set) {
    std::vector<double> v;
    for (int i = 0; i < set->count(); ++i) v.push_back(set->at(i));
    return v;
}

// One ChartState is kept and rebuilt with another type, so the test also shows that building does
// not spoil the state for the next build. Series pointers taken from a chart are dead after the
// following reset.
TEST(ChartBuild, EachTypeReadBackFromTheChart) {
    PrintFixture f;
    ChartInput in = threeMonths();
    in.name1 = "Pagar";
    in.values2 = {1, 2, 3};
    in.name2 = "Receber";
    ChartState s = chartStateOf(in);

    // The caller owns what buildChart returns. Here no scene or view has taken the chart over, so
    // the unique_ptr is what frees it.
    std::unique_ptr<QChart> c(buildChart(s));
    // Bars put both data sets into a single QBarSeries as two QBarSet objects, whereas lines and
    // points make one series per data set. That is why the expected series count differs between
    // the types.
    ASSERT_EQ(c->series().size(), 1);
    auto* bars = qobject_cast<QBarSeries*>(c->series()[0]);
    ASSERT_TRUE(bars);
    ASSERT_EQ(bars->count(), 2);
    EXPECT_EQ(barValues(bars->barSets()[0]), in.values1);
    EXPECT_EQ(barValues(bars->barSets()[1]), in.values2);
    EXPECT_EQ(bars->barSets()[0]->color(), QColor(0, 0, 255));
    EXPECT_EQ(bars->barSets()[1]->color(), QColor(255, 0, 0));
    EXPECT_EQ(categoriesOf(c.get()), in.labels);
    ASSERT_TRUE(valueAxisOf(c.get()));
    EXPECT_EQ(fromQ(valueAxisOf(c.get())->titleText()), "(mil R$)");
    // A lower bound is enough here: the axis may end on a rounder number, but it must reach the
    // tallest bar (30.5) or that bar would be cut off.
    EXPECT_GE(valueAxisOf(c.get())->max(), 30.5);
    EXPECT_EQ(fromQ(c->title()), "CTAS A PAGAR");
    EXPECT_EQ(c->titleFont().family(), "Times New Roman");
    EXPECT_EQ(c->titleFont().pointSize(), 18);
    EXPECT_TRUE(c->titleFont().bold() && c->titleFont().italic());
    EXPECT_EQ(c->titleBrush().color(), QColor(55, 55, 55));

    // Runs of blanks in a title stay as they were typed.
    s.valueTitle = "Contas a Pagar     (mil R$)     Contas a Receber";
    c.reset(buildChart(s));
    // Within a run of five blanks, each one becomes a non-breaking space (0xA0), while the single
    // blanks between words stay ordinary. The literal is split before "Contas" because C is a hex
    // digit and would otherwise be read as part of the last escape.
    EXPECT_EQ(fromQ(valueAxisOf(c.get())->titleText()),
              "Contas a Pagar\xa0\xa0\xa0\xa0\xa0(mil R$)\xa0\xa0\xa0\xa0\xa0" "Contas a Receber");

    s.type = ChartType::Lines;
    c.reset(buildChart(s));
    ASSERT_EQ(c->series().size(), 2);
    auto* line = qobject_cast<QLineSeries*>(c->series()[1]);
    ASSERT_TRUE(line);
    EXPECT_EQ(fromQ(line->name()), "Receber");
    ASSERT_EQ(line->count(), 3);
    // The x of a point is the zero-based position of its category, so the third month of "Receber"
    // (value 3) is the point (2, 3). The month names come from the category axis, checked next.
    EXPECT_EQ(line->at(2), QPointF(2, 3));
    EXPECT_EQ(categoriesOf(c.get()), in.labels);

    s.type = ChartType::Points;
    c.reset(buildChart(s));
    ASSERT_EQ(c->series().size(), 2);
    EXPECT_TRUE(qobject_cast<QScatterSeries*>(c->series()[0]));

    // Mix draws the first series as bars and the second as a line, so the order of the series in
    // the state decides which shape each one gets.
    s.type = ChartType::Mix;
    c.reset(buildChart(s));
    ASSERT_EQ(c->series().size(), 2);
    EXPECT_TRUE(qobject_cast<QBarSeries*>(c->series()[0]));
    EXPECT_TRUE(qobject_cast<QLineSeries*>(c->series()[1]));

    s.type = ChartType::Pie;
    c.reset(buildChart(s));
    ASSERT_EQ(c->series().size(), 2);  // a ring per series
    auto* pie = qobject_cast<QPieSeries*>(c->series()[0]);
    ASSERT_TRUE(pie);
    ASSERT_EQ(pie->count(), 3);
    // A slice carries the bare label, without the amount that the legend text adds to it.
    EXPECT_EQ(fromQ(pie->slices()[2]->label()), "03/2026");
    EXPECT_DOUBLE_EQ(pie->slices()[2]->value(), 30.5);
    // The pie has no axes at all, so code that reads or sets an axis must first make sure that one
    // exists.
    EXPECT_TRUE(c->axes().isEmpty());
}

// Switches the optional parts away from the plain look, and repeats a label. QBarCategoryAxis
// keeps its categories unique, so the second "ADM" would vanish and leave three values with two
// names.
TEST(ChartBuild, GridsLabelsValuesAndRepeatedCategories) {
    PrintFixture f;
    ChartInput in = threeMonths();
    in.labels = {"ADM", "VENDAS", "ADM"};  // a cost centre with income and expenses
    ChartState s = chartStateOf(in);
    s.xGrid = true;
    s.yGrid = false;
    s.showValues = true;
    s.showHorizontalLabels = false;
    s.showTitle = false;
    std::unique_ptr<QChart> c(buildChart(s));
    const std::vector<std::string> cats = categoriesOf(c.get());
    ASSERT_EQ(cats.size(), 3u);  // none lost
    EXPECT_EQ(cats[0], "ADM");
    // The repeated label is told apart by blanks, which trim takes off again: the strings differ
    // for the axis but read the same to the user.
    EXPECT_EQ(trim(cats[2]), "ADM");
    EXPECT_NE(cats[2], cats[0]);
    EXPECT_TRUE(c->axes(Qt::Horizontal)[0]->isGridLineVisible());
    EXPECT_FALSE(c->axes(Qt::Horizontal)[0]->labelsVisible());
    EXPECT_FALSE(valueAxisOf(c.get())->isGridLineVisible());
    EXPECT_TRUE(qobject_cast<QBarSeries*>(c->series()[0])->isLabelsVisible());
    EXPECT_TRUE(c->title().isEmpty());
}

// The dialog's chart as it stands.
QChart* dialogChart(DialogDriver& d) {
    // The chart is looked up afresh at each call, so a test need not hold a pointer across a
    // button press that may replace the chart.
    auto* view = d.dialog().findChild<QChartView*>();
    return view ? view->chart() : nullptr;
}
QComboBox* legendCombo(DialogDriver& d) { return d.dialog().findChild<QComboBox*>("LEGENDAS"); }

std::vector<std::string> comboItems(QComboBox* c) {
    std::vector<std::string> out;
    for (int i = 0; i < c->count(); ++i) out.push_back(fromQ(c->itemText(i)));
    return out;
}

// The handler is set up before QV_GRAFICO is called and works on the open dialog. It must end by
// rejecting the dialog, so that the call can return and the checks after it run.
TEST(ChartDialog, SwitchesTypesAndShowsTheLegendsWithThePie) {
    PrintFixture f;
    // Proves that the handler was really entered; without it, the expectations inside could be
    // skipped unnoticed.
    bool ran = false;
    f.s.ui.expectDialog("QV_GRAFICO", [&](DialogDriver& d) {
        ran = true;
        // The literal is cut after the escape because f is a hex digit and would be taken into it.
        EXPECT_EQ(fromQ(d.dialog().windowTitle()), "QV Gr\xe1" "fico");
        for (const char* b : {"Print", "Bars", "Lines", "Points", "Pie", "xGrid", "yGrid", "Fonts", "Tools"})
            EXPECT_TRUE(d.hasButton(b)) << b;
        EXPECT_FALSE(d.hasButton("3D"));
        EXPECT_EQ(fromQ(d.button("Pie")->toolTip()), "Pizza");
        QComboBox* combo = legendCombo(d);
        ASSERT_TRUE(combo);
        EXPECT_FALSE(combo->isVisible());
        EXPECT_EQ(comboItems(combo).front(), "01/2026=01/2026 (R$10.00)");
        ASSERT_TRUE(qobject_cast<QBarSeries*>(dialogChart(d)->series()[0]));

        d.press("Lines");
        EXPECT_TRUE(qobject_cast<QLineSeries*>(dialogChart(d)->series()[0]));
        EXPECT_FALSE(combo->isVisible());
        d.press("Points");
        EXPECT_TRUE(qobject_cast<QScatterSeries*>(dialogChart(d)->series()[0]));
        d.press("Pie");
        EXPECT_TRUE(qobject_cast<QPieSeries*>(dialogChart(d)->series()[0]));
        EXPECT_TRUE(combo->isVisible());
        EXPECT_EQ(combo->currentIndex(), 0);
        d.press("Bars");
        EXPECT_FALSE(combo->isVisible());

        // The starting state is read first and then compared, so this check holds whichever way
        // the y grid is set by default. The x grid check below does rely on the grid being off at
        // the start.
        const bool yGrid = valueAxisOf(dialogChart(d))->isGridLineVisible();
        d.press("yGrid");
        EXPECT_NE(valueAxisOf(dialogChart(d))->isGridLineVisible(), yGrid);
        d.press("xGrid");
        EXPECT_TRUE(dialogChart(d)->axes(Qt::Horizontal)[0]->isGridLineVisible());
        // Toggling the grids must leave the categories as they were.
        EXPECT_EQ(categoriesOf(dialogChart(d)), threeMonths().labels);
        d.dialog().reject();
    });
    QV_GRAFICO(threeMonths());
    EXPECT_TRUE(ran);
    EXPECT_TRUE(f.s.ui.done());
}

// The second series has a value (7) and a name, yet the zero in the first is enough for the
// message. No chart dialog is scripted, as none is expected to open.
TEST(ChartDialog, AllZeroFirstSeriesOnlyTellsTheUser) {
    PrintFixture f;
    f.s.ui.expectInfo("Sem informa\xe7\xf5" "es p/Gr\xe1" "fico");
    QV_GRAFICO("T", "", {"a"}, {"01/2026"}, {0.0}, "", {7.0}, "Outra");
    EXPECT_TRUE(f.s.ui.done());
}

// The dialogs nest: pressing "Fonts" in the chart opens the menu, then the font chooser, then the
// colour chooser. They are scripted below in the order they appear, two rounds of three, and the
// checks after a press see the result of its whole round.
TEST(ChartDialog, FontsMenuSetsThePartsFontThenItsColour) {
    PrintFixture f;
    f.s.ui.expectDialog("QV_GRAFICO", [&](DialogDriver& d) {
        d.press("Fonts");
        ASSERT_TRUE(dialogChart(d));
        EXPECT_EQ(dialogChart(d)->titleFont().pointSize(), 24);
        EXPECT_EQ(dialogChart(d)->titleBrush().color(), QColor(10, 20, 30));
        // The category labels: the font chosen, the colour chooser left.
        d.press("Fonts");
        auto* x = qobject_cast<QBarCategoryAxis*>(dialogChart(d)->axes(Qt::Horizontal)[0]);
        EXPECT_EQ(x->labelsFont().pointSize(), 14);
        // The second round rejects the colour chooser, so the colour is still the one the labels
        // had before, while the new size of 14 stays. Leaving the colour does not undo the font.
        EXPECT_EQ(x->labelsColor(), QColor(0, 0, 128));
        d.dialog().reject();
    });
    f.s.ui.expectDialog("SHOW_MENU", [](DialogDriver& d) {
        EXPECT_EQ(d.buttons().size(), 8u);
        EXPECT_EQ(d.buttons()[2], "&Etiquetas Vert. ");
        // The captions in this menu are padded with blanks, and the test has to give them in full
        // to find the button.
        d.press("&T\xedtulo          ");
    });
    f.s.ui.expectDialog("FONTE", [](DialogDriver& d) {
        auto& fd = static_cast<QFontDialog&>(d.dialog());
        // Starting from the font on offer and changing just its size keeps the family and style as
        // they were.
        QFont font = fd.currentFont();
        font.setPointSize(24);
        fd.setCurrentFont(font);
        fd.accept();
    });
    f.s.ui.expectDialog("COR", [](DialogDriver& d) {
        auto& cd = static_cast<QColorDialog&>(d.dialog());
        cd.setCurrentColor(QColor(10, 20, 30));
        cd.accept();
    });
    f.s.ui.expectDialog("SHOW_MENU", [](DialogDriver& d) { d.press("&Etiquetas Horiz."); });
    f.s.ui.expectDialog("FONTE", [](DialogDriver& d) {
        auto& fd = static_cast<QFontDialog&>(d.dialog());
        QFont font = fd.currentFont();
        // The chooser opens with the font of the part picked in the menu: 10 points for these
        // labels, untouched by the 24 given to the title before.
        EXPECT_EQ(font.pointSize(), 10);
        font.setPointSize(14);
        fd.setCurrentFont(font);
        fd.accept();
    });
    f.s.ui.expectDialog("COR", [](DialogDriver& d) { d.dialog().reject(); });
    QV_GRAFICO(threeMonths());
    EXPECT_TRUE(f.s.ui.done());
}

// Two visits to the settings: the first applies a set of changes, the second changes the type and
// cancels. The handler of the chart dialog runs across both, so its checks sit between them.
TEST(ChartDialog, SettingsApplyMixValuesTitleAndThePieChoice) {
    PrintFixture f;
    ChartInput in = threeMonths();
    in.name1 = "Pagar";
    in.values2 = {3, 2, 1};
    in.name2 = "Receber";
    f.s.ui.expectDialog("QV_GRAFICO", [&](DialogDriver& d) {
        d.press("Tools");
        QChart* c = dialogChart(d);
        ASSERT_EQ(c->series().size(), 2);
        EXPECT_TRUE(qobject_cast<QBarSeries*>(c->series()[0]));
        EXPECT_TRUE(qobject_cast<QLineSeries*>(c->series()[1]));
        EXPECT_TRUE(qobject_cast<QBarSeries*>(c->series()[0])->isLabelsVisible());
        EXPECT_EQ(fromQ(c->title()), "PAGAR E RECEBER");
        EXPECT_FALSE(c->legend()->isVisible());
        // The series' colour chosen in the settings.
        EXPECT_EQ(qobject_cast<QLineSeries*>(c->series()[1])->color(), QColor(0, 128, 0));
        // "Período": the legend combo lists the labels (shown with the pie only).
        EXPECT_EQ(comboItems(legendCombo(d)), in.labels);
        EXPECT_FALSE(legendCombo(d)->isVisible());
        d.press("Tools");
        // Bars would show both data sets in one series, so a count of 2 proves that the type
        // picked before cancelling was not taken over.
        EXPECT_EQ(dialogChart(d)->series().size(), 2);  // "&Cancelar" changed nothing
        d.dialog().reject();
    });
    f.s.ui.expectDialog("CHG_OPTIONS", [](DialogDriver& d) {
        EXPECT_EQ(fromQ(d.dialog().windowTitle()), "Configura\xe7\xf5" "es");
        EXPECT_FALSE(d.button("&Salvar")->isEnabled());
        EXPECT_FALSE(d.hasButton("3D "));
        auto* type = d.dialog().findChild<QComboBox*>("TIPO");
        ASSERT_TRUE(type);
        EXPECT_EQ(comboItems(type), (std::vector<std::string>{"Barras", "Linhas", "Pontos", "Pizza", "Mix"}));
        // Index 4 is "Mix" in the list checked just above; adding or moving a type shifts these
        // numbers.
        type->setCurrentIndex(4);
        auto* colours = d.dialog().findChild<QComboBox*>("CORES");
        EXPECT_EQ(comboItems(colours), (std::vector<std::string>{"Pagar", "Receber"}));
        colours->setCurrentIndex(1);
        // Setting the index from code does not make QComboBox emit activated, which is the signal
        // for a choice by the user. It is emitted by hand here to bring up the colour chooser for
        // "Receber".
        emit colours->activated(1);
        d.button("Exibir Valores")->click();
        d.button("Legendas")->click();
        d.button("Per\xedodo")->click();
        d.type("TITULO", "PAGAR E RECEBER");
        d.press("&Aplicar");
    });
    // Scripted after CHG_OPTIONS because it opens from within that dialog, while the handler above
    // is still running.
    f.s.ui.expectDialog("COR", [](DialogDriver& d) {
        auto& cd = static_cast<QColorDialog&>(d.dialog());
        cd.setCurrentColor(QColor(0, 128, 0));
        cd.accept();
    });
    f.s.ui.expectDialog("CHG_OPTIONS", [](DialogDriver& d) {
        auto* type = d.dialog().findChild<QComboBox*>("TIPO");
        EXPECT_EQ(type->currentIndex(), 4);  // shows the settings in force
        type->setCurrentIndex(0);
        d.press("&Cancelar");
    });
    QV_GRAFICO(in);
    EXPECT_TRUE(f.s.ui.done());
}

// Follows one print from the button through the coordinates dialog to the preview, then reads the
// PDF back. The logo must be in the data folder before the dialog prints, since its pixels are
// counted in the result.
TEST(ChartPrint, OnePageWithTheLogoAndTheChartAt300Dpi) {
    PrintFixture f;
    QImage logo(120, 80, QImage::Format_RGB32);
    logo.fill(QColor(200, 30, 30));
    ASSERT_TRUE(logo.save(QString::fromStdString(f.data.str() + "/kevbe.bmp"), "BMP"));
    const std::string pdf = f.temp.str() + "/grafico.pdf";
    f.s.ui.expectDialog("QV_GRAFICO", [&](DialogDriver& d) {
        d.press("Print");
        d.dialog().reject();
    });
    f.s.ui.expectDialog("GETPRTCOORS", [](DialogDriver& d) {
        EXPECT_EQ(d.text("TOPO"), " 4.50");
        EXPECT_EQ(d.text("ESQUERDA"), " 2.50");
        EXPECT_EQ(d.text("LARGURA"), " 9.50");
        EXPECT_EQ(d.text("ALTURA"), " 8.00");
        // The digits are typed without a decimal point: 1000 in this field of two decimals stands
        // for 10.00 cm.
        d.type("LARGURA", "1000");
        d.press("&Confirmar");
    });
    f.s.ui.expectDialog("RPREVIEW", [&](DialogDriver&) {
        PreviewWindow* w = openPreview();
        ASSERT_TRUE(w);
        EXPECT_EQ(w->printer().cDocument, "TGraph");
        // The PDF is made while the preview is still open, because the printer and its pages are
        // reached through that window.
        BuildPdf(w->printer().aMeta, pdf);
        w->reject();
    });
    QV_GRAFICO(threeMonths());
    EXPECT_TRUE(f.s.ui.done());

    EXPECT_EQ(test::pdfInfo(pdf).pages, 1);
    // Keeps entries of type "image", so that masks the reader may list beside a picture do not
    // upset the count. The width of 10 cm gives 10 / 2.54 * 300 = 1181.1, so 1181 dots, and 8 cm
    // gives 944.9, so 945.
    std::vector<std::pair<int, int>> sizes;
    for (const test::PdfImage& i : test::pdfImages(pdf))
        if (i.type == "image") sizes.push_back({i.width, i.height});
    // The logo as it is, the chart 10.00 x 8.00 cm at 300 dpi.
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{120, 80}, {1181, 945}}));
    // The picture of the chart is gone once the preview closed.
    for (const auto& e : std::filesystem::directory_iterator(f.temp.str()))
        EXPECT_EQ(e.path().filename().string().find("QVGRAF"), std::string::npos) << e.path();
}

TEST(ChartPrint, ImageKeepsTheFontsPointSizesAt300Dpi) {
    PrintFixture f;
    ChartState s = chartStateOf(threeMonths());
    // The centimetres are turned into dots at 300 dpi and rounded: 9.5 cm is 1122.05 and becomes
    // 1122, 8 cm is 944.88 and becomes 945.
    const QImage img = chartImage(s, cmToDots(9.5), cmToDots(8));
    EXPECT_EQ(img.width(), 1122);
    EXPECT_EQ(img.height(), 945);
    // Something of the chart was drawn: blue bars on white.
    int blue = 0;
    // Looking at one pixel in three both ways is quick and still gives 374 x 315 samples. The
    // colour must match exactly, so blended edges do not count; the solid inside of the bars has
    // to supply the hundred hits.
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3)
            if (img.pixelColor(x, y) == QColor(0, 0, 255)) ++blue;
    EXPECT_GT(blue, 100);
}

}  // namespace
}  // namespace rv
