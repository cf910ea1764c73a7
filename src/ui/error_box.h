#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/button.h"
#include "ui/form.h"

namespace ui {

class TMessagePanel;

// The modal error box: an error icon, the text, and the buttons "&OK" and "Abort". Enter presses
// the focused button (OK at first), Space too; Escape, O (with or without Alt) and closing the box
// mean OK; Tab and the arrow keys move between the buttons.
class TErrorBox : public TForm {
 public:
  enum class Answer { Ok, Abort };

  TErrorBox(TComponent* AOwner, const std::string& title, const std::string& text, platform::WindowId parent);

  std::optional<Answer> Result() const { return result_; }
  void SetResult(Answer a) { result_ = a; }
  TButton* OkButton() const { return ok_; }
  TButton* AbortButton() const { return abort_; }
  // The icon and the text.
  TControl* MessagePanel() const;
  // The text as laid out, one entry per line.
  const std::vector<std::string>& Lines() const;

 protected:
  void CreateParams(platform::WindowParams& params) override;
  // An alert, named by its caption and described by its text.
  std::unique_ptr<TAccessible> CreateAccessible() override;
  bool KeyPreview(const TKeyEvent& key) override;

 private:
  std::optional<Answer> result_;
  platform::WindowId parent_;
  TMessagePanel* panel_ = nullptr;
  TButton* ok_ = nullptr;
  TButton* abort_ = nullptr;
};

}  // namespace ui
