#pragma once

#include "ui/form.h"
#include "ui/string_grid.h"

// The main window: a grid whose rows the user marks and unmarks. Each row's mark lives in its
// fifth cell, "1" or empty; marked rows are painted in the highlight colour.
class TForm1 : public ui::TForm {
 public:
  ui::TStringGrid* StringGrid1 = nullptr;

  explicit TForm1(ui::TComponent* AOwner);

  void FormActivate(ui::TObject* Sender);
  void StringGrid1Click(ui::TObject* Sender);
  void StringGrid1DrawCell(ui::TObject* Sender, int aCol, int aRow, ui::TRect aRect,
                           ui::TGridDrawState aState);
};

extern TForm1* Form1;
