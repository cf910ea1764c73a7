#pragma once

#include <string>

#include "platform/x11/connection.h"

namespace platform::x11 {

// Holds the CLIPBOARD selection for a text and answers other clients' requests for it, until one
// of them takes the selection or the program ends.
class ClipboardOwner {
 public:
  explicit ClipboardOwner(Connection& connection) : connection_(connection) {}
  ~ClipboardOwner();
  ClipboardOwner(const ClipboardOwner&) = delete;
  ClipboardOwner& operator=(const ClipboardOwner&) = delete;

  void SetText(std::string utf8);
  bool Owns() const { return owned_; }

  void OnSelectionRequest(const XSelectionRequestEvent& request);
  void OnSelectionClear(const XSelectionClearEvent& clear);

  // At exit: asks the clipboard manager, when one runs and the text is ours, to keep the text
  // (SAVE_TARGETS). Until HandingOver() turns false the requests the manager makes for our
  // targets must be answered.
  void BeginHandOver();
  bool HandingOver() const { return handingOver_; }
  // The manager's answer to SAVE_TARGETS, whether it kept the text or not.
  void OnSelectionNotify(const XSelectionEvent& notify);

 private:
  Time ServerTime();
  // Writes the answer for `target` into the requestor's `property`; false when refused.
  bool Answer(const XSelectionRequestEvent& request, Atom target, Atom property);
  bool AnswerMultiple(const XSelectionRequestEvent& request, Atom property);

  Connection& connection_;
  ::Window owner_ = None;  // an unmapped window of our own, made on first use
  std::string text_;
  Time acquired_ = CurrentTime;
  bool owned_ = false;
  bool handingOver_ = false;  // SAVE_TARGETS asked, no answer yet
};

}  // namespace platform::x11
