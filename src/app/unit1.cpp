/*
 * Wires up the main form. The constructor registers the grid and three handlers with TPublished
 * under their names, and then calls InitInheritedComponent. A click toggles the mark cell, in
 * column kMarkCol of the grid's current row, and repaints that row. The draw handler colours each
 * non-fixed cell from its row's mark.
 */
#include "app/unit1.h"

#include "ui/published.h"

TForm1* Form1 = nullptr;

namespace {
constexpr int kMarkCol = 4;

bool Marked(const ui::TStringGrid& grid, int aRow) {
  return grid.Cells(kMarkCol, aRow) == "1";
}
}  // namespace

TForm1::TForm1(ui::TComponent* AOwner) : ui::TForm(AOwner) {
  ui::TPublished published("TForm1");
  published.Field("StringGrid1", StringGrid1);
  published.Method("FormActivate", this, &TForm1::FormActivate);
  published.Method("StringGrid1Click", this, &TForm1::StringGrid1Click);
  published.Method("StringGrid1DrawCell", this, &TForm1::StringGrid1DrawCell);
  InitInheritedComponent(published);
}

void TForm1::FormActivate(ui::TObject* /*Sender*/) {
  StringGrid1->SetCells(1, 1, "ABC");
}

void TForm1::StringGrid1Click(ui::TObject* /*Sender*/) {
  const int r = StringGrid1->Row();
  // Any text at all counts as a mark to clear, not only "1".
  if (StringGrid1->Cells(kMarkCol, r).empty())
    StringGrid1->SetCells(kMarkCol, r, "1");
  else
    StringGrid1->SetCells(kMarkCol, r, "");
  // The whole row is redrawn because each of its cells takes its colours from the mark cell.
  StringGrid1->InvalidateRow(r);
}

void TForm1::StringGrid1DrawCell(ui::TObject* /*Sender*/, int aCol, int aRow, ui::TRect aRect,
                                 ui::TGridDrawState aState) {
  // Fixed cells never take the mark colours.
  if (aState & ui::gdFixed) return;
  ui::TCanvas* canvas = StringGrid1->Canvas();
  if (Marked(*StringGrid1, aRow)) {
    canvas->Brush.Color = gfx::clHighlight;
    canvas->Font.Color = gfx::clWhite;
  } else {
    canvas->Brush.Color = gfx::clWindow;
    canvas->Font.Color = gfx::clBlack;
  }
  canvas->FillRect(aRect);
  canvas->TextRect(aRect, aRect.Left, aRect.Top, StringGrid1->Cells(aCol, aRow));
}
