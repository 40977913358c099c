#pragma once
// The chart dialog QV_GRAFICO: totals shown as bars, lines, points or a
// pie, with grids, fonts and colours of their own, and printed on a page
// with the letterhead logo.
//
// What the dialog shows is one ChartState (the data and every setting);
// buildChart() turns a state into a fresh QChart, so a redraw is "build
// again", the dialog and the printed page draw the same chart, and tests
// read the series and axes back from the QChart.
//
//   QV_GRAFICO("CTAS A PAGAR", "", legends, labels, values);
//
// Every modal run (the dialog, its pop-up menu, the font and colour
// choosers, the settings, the print coordinates) goes through the Ui port.
#include <QColor>
#include <QFont>
#include <array>
#include <string>
#include <vector>

class QChart;
class QComboBox;
class QDialog;
class QImage;
class QWidget;

namespace rv {

enum class ChartType { Bars = 1, Lines = 2, Points = 3, Pie = 4, Mix = 5 };
enum class PointStyle { Point = 1, Cross = 2, Shape = 3 };

// The chart's parts that carry a font and a colour, in the order of the
// "Fonts" menu.
enum ChartPart {
    kTitlePart,             // "&Título"
    kHorizontalLabelsPart,  // "&Etiquetas Horiz.": the category labels
    kVerticalLabelsPart,    // "&Etiquetas Vert. ": the value axis' labels
    kLegendsPart,           // "&Legendas"
    kSubtitlePart,          // "&Subtítulo"
    kVerticalTextPart,      // "&Texto Vert.": the value axis' title
    kHorizontalTextPart,    // "&Texto Horiz.": the category axis' title
    kValuesPart,            // "&Valores": the values shown on bars, points and slices
    kChartPartCount
};

struct ChartSeriesData {
    std::string name;  // 1252
    std::vector<double> values;
    QColor colour;
};

struct ChartState {
    // Texts are 1252.
    std::string title, valueTitle, categoryTitle, subtitle;
    std::vector<std::string> labels;   // one per value
    std::vector<std::string> legends;  // "label=legend", one per value
    std::vector<ChartSeriesData> series;

    ChartType type = ChartType::Bars;
    bool showTitle = true;
    bool showHorizontalLabels = true;  // "E. Horizontais"
    bool showVerticalLabels = true;    // "E. Verticais"
    bool showLegend = true;            // "Legendas"
    bool xGrid = false;                // the vertical lines ("Vertical")
    bool yGrid = true;                 // the horizontal lines ("Horizontal")
    int ranges = 5;                    // "Espaço": ranges of the value axis
    PointStyle pointStyle = PointStyle::Point;
    bool piePeriod = false;            // the legend combo lists the labels ("Período"), else the series
    bool showValues = false;           // "Exibir Valores"

    std::array<QFont, kChartPartCount> fonts;
    std::array<QColor, kChartPartCount> colours;
    QColor background = Qt::white;

    // The data model's look: series blue, red, green; title (55,55,55) in
    // "Times New Roman" 18 bold italic; category labels (0,0,128) and value
    // labels (128,0,0) in "Times New Roman" 10.
    ChartState();
};

// The series colours in order (blue, red, green).
QColor defaultSeriesColour(int index);

// The chart of a state (a new object; the caller owns it).
QChart* buildChart(const ChartState& s);

// The state QV_GRAFICO starts from, or nothing when there is nothing to
// draw: a second or third series is kept only when its name has two or more
// characters; every legend becomes "label=legend".
struct ChartInput {
    std::string title, valueTitle;
    std::vector<std::string> legends, labels;
    std::vector<double> values1;
    std::string name1;
    std::vector<double> values2;
    std::string name2;
    std::vector<double> values3;
    std::string name3;
    bool pie = false;
};
ChartState chartStateOf(const ChartInput& in);
// Whether the first series adds up to 0 (nothing to draw), counted in cents.
bool chartIsEmpty(const ChartInput& in);

// The chart dialog. When the first series adds up to 0: the message
// "Sem informações p/Gráfico" and nothing more.
void QV_GRAFICO(const std::string& title, const std::string& valueTitle, const std::vector<std::string>& legends,
                const std::vector<std::string>& labels, const std::vector<double>& values1,
                const std::string& name1 = "", const std::vector<double>& values2 = {},
                const std::string& name2 = "", const std::vector<double>& values3 = {},
                const std::string& name3 = "", bool pie = false);
void QV_GRAFICO(const ChartInput& in);

// --- the dialog's routines ------------------------------------------------

// The names of the series in order.
std::vector<std::string> AGETSERIES(const ChartState& s);

// The eight items of the "Fonts" pop-up menu (each 17 characters).
std::vector<std::string> chartFontMenuItems();

// The pop-up menu of the chart's fonts at `row`, `col` (pixels) of `dlg`:
// the chosen item opens the font chooser for that part's font and then the
// colour chooser for its colour. True when something changed.
bool SHOW_MENU(QWidget* dlg, int row, int col, ChartState& s);

// The colour chooser for the series chosen in `combo` (by position). True
// (always, as the caller redraws either way).
bool SELCOLOR(QComboBox* combo, ChartState& s, QWidget* parent = nullptr);

// The settings dialog "Configurações". Returns whether the chart is to be
// redrawn (a colour or point style chosen, or "&Aplicar").
bool CHG_OPTIONS(ChartState& s, QWidget* parent = nullptr);

// The items of the legend combo: the legends, or (after the settings) the
// series names ("Dados") or the category labels ("Período").
std::vector<std::string> chartComboItems(const ChartState& s, bool fromSettings);

// The print coordinates dialog "Imprimir" (centimetres); "&Confirmar"
// prints. Returns whether it printed.
bool GETPRTCOORS(const ChartState& s, QWidget* parent = nullptr);

// Prints the chart in the rectangle given in centimetres on a page with the
// letterhead logo KEVBE.BMP of the data folder at (10, 10), 840 x 570 dots;
// the job "TGraph" ends in the preview. False (the user told) when the
// chart's picture cannot be written.
bool PRINT(const ChartState& s, double top, double left, double width, double height);

// The chart drawn into a picture of `width` x `height` pixels at 300 dots
// per inch (its fonts keep their point sizes at that resolution).
QImage chartImage(const ChartState& s, int width, int height);

// Centimetres to dots of the 300 dpi page, rounded.
int cmToDots(double cm);

}  // namespace rv
