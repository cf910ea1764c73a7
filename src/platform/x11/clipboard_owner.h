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
};

}  // namespace platform::x11
