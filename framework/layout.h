#pragma once
// Where each kind of screen control goes: screens give text rows and columns
// (fractions allowed) and each control kind turns them into dialog units by
// its own fixed factors. All the factors live here, and nowhere else.
//
// Units: a dialog window itself is placed in pixels (row x 15.1, column x
// 7.9). The controls inside a dialog are placed in dialog units; one unit is
// kUnitPx pixels in both directions (toPixels). Sizes that callers give for
// controls (a button of 40 x 12, a label width) are in the same units.
#include <string>
#include <vector>

#include "framework/runtime.h"

namespace rv::layout {

constexpr double kUnitPx = 2.0;

struct Box {
    double top = 0, left = 0, bottom = 0, right = 0;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
    bool operator==(const Box&) const = default;
};

struct PxRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PxRect&) const = default;
};
// Units to pixels (rounded to the nearest pixel; never narrower than 1).
PxRect toPixels(const Box& b);

// Dialog window: top = int(row x 15.1), left = int(column x 7.9), bottom and
// right likewise; in pixels. `pixels`: the caller gave pixels already.
PxRect dialogRect(double row1, double col1, double row2, double col2, bool pixels = false);

// Labels.
struct SayArgs {
    double row = 0, col = 0;
    double width = 0;       // 0: none given
    double height = 0;      // 0: default (the font's height, or 15 without a font)
    double fontHeight = 0;  // 0: no font given
    double textWidth = 0;   // the caption's width in the label's font (units)
    bool boxed = false, raised = false, pixels = false, five24 = false;
};
Box sayBox(const SayArgs& a);

// Push buttons: top = row x 15.04, left = column x 5.25; default size
// (caption length + 2) x 10 by 20 pixels, a given size wins.
Box buttonBox(double row, double col, double width, double height, const std::string& caption,
              bool pixels = false);

// The small picker button beside a field (bitmap "seta" or caption "&?").
Box pickerButtonBox(double row, double col, double width);
// Other picture buttons (a 16 x 16 icon of a box or a wait window, ...).
Box pictureButtonBox(double row, double col, double width, double height);

// Radio groups: item height h (0 = default: 8 in a dialog).
struct RadioGroupShape {
    double height = 0;  // of the whole group
    double qvheight = 0;  // units each item's step is shortened by
};
RadioGroupShape radioGroupShape(double h, int items);
Box radioGroupBox(double row, double col, double width, double h, int items, bool five24 = false);
// Step between items: font height + 3 - qvheight.
double radioItemStep(double fontHeight, const RadioGroupShape& s);

// Check boxes: default font Courier New 8 x -12 (height 12); width 7 per
// caption character, height 10 by default.
Box checkBoxBox(double row, double col, double width, double height, const std::string& caption,
                double fontHeight = 12, bool five24 = false);

// Radio buttons: top = row x 13, left = (column + 0.3) x 8.
Box radioButtonBox(double row, double col, double width, double height, const std::string& caption,
                   bool five24 = false);

// Data browses: row x 14, column x 8.
Box browseBox(double row, double col, double width, double height);

// TVBox, with its reference font Courier New 10 x -12.
Box tvBoxBox(double row, double col, double width, double height, bool five24 = false);

// Button faces by the theme BTNCOR and the caption.
enum class Face { System, Green, Red, Blue, Gold, Given };
struct ButtonLook {
    Face face = Face::System;
    Rgb colour;            // the face colour (the system face: 240, 240, 240)
    bool gradient = true;  // vertical gradient from the face to 140, 140, 140
    std::string caption;   // as shown (suffixes and a leading blank removed)
};
// `given`: a colour the caller gave for this button, when any.
ButtonLook buttonLook(int btncor, const std::string& caption, const Rgb* given = nullptr);
Rgb faceColour(Face f);
// The face of a picture button: "print" has 192, 220, 192 unless the theme
// is 0, 6, 12 or 18; every other one the system face.
ButtonLook pictureButtonLook(int btncor, const std::string& bitmap);

// AUTORESIZE factors for a screen; {1, 1} when nothing grows.
struct Scale {
    double fx = 1, fy = 1;
    bool grows() const { return fx != 1 || fy != 1; }
};
Scale autoResizeScale(int screenWidth, int screenHeight);

// --- fitting a window to the fonts in use ---------------------------------
// The rules above place captions and fields by fixed factors; with the fonts
// of this platform a caption may then lie on another control or far from
// its field. fitControls moves the controls of one window (pixels) so that:
// - each caption stands on the row of its own field (the nearest field to
//   its right on its text row), centred on it, and left of it: captions of a
//   column (one place, fields of one place) stay aligned, as close to their
//   fields as the widest of them allows;
// - no control covers another of its row: a control is pushed right, and
//   with it the rest of its row, only as far as the one before it needs;
//   controls that stood side by side (a picker beside its field) stay so;
// - a frame (a captioned box) keeps what it held: it moves with it and grows
//   to its new width, pushing what stands right of it.
// - a control whose foot lies a little into the one below it (rows drawn
//   closer than the controls are high) is made that much lower when it
//   still shows whole, else the one below moves down by as much.
// Nothing moves left of its place but a caption toward its field, nothing
// moves up but a caption to its field's row; order, grouping and sizes are
// kept (the caller grows sizes to the texts first).
struct FitItem {
    enum Kind { Caption, Field, Button, Other, Frame };
    Kind kind = Other;
    int x = 0, y = 0, w = 0, h = 0;  // as placed
    double row = -1;                 // the text row it was placed on; < 0: not known
    int minH = 0;                    // the least height that still shows it whole
    // Results.
    int nx = 0, ny = 0, nw = 0, nh = 0;
    int partner = -1;  // a caption's field
    int frame = -1;    // the frame that holds it
};
constexpr int kFitGap = 4;       // between controls of a row, and a caption and its field
constexpr int kFramePad = 6;     // inside a frame's sides
void fitControls(std::vector<FitItem>& items);

}  // namespace rv::layout
