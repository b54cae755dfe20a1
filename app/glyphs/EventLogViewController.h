#pragma once

// The event-log sheet of a document window: the problems a preview recorded
// without stopping, with the status image of the worst level, a message that
// sums them up, a sortable table of one row per problem, Continue (or Close
// after a failure) and "Send to Support", which hands the list to the
// support request. The toolkit's sheet shows what this holds and reports
// its buttons and sorting here. Main thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/UI.h"
#include "bridge/DSDocumentError.h"

class EventLogViewController : public std::enable_shared_from_this<EventLogViewController> {
 public:
  // The table's columns, in their order.
  static const std::vector<std::string> &columnIdentifiers();

  EventLogViewController(std::vector<DSDocumentError> documentErrors,
                         std::function<void()> completionHandler);

  // The highest level of the problems (stopping at the first above 3); none
  // for an empty list.
  std::optional<int32_t> highestErrorLevel() const;
  // The status image of the highest level ("status_warn", ...); none
  // without problems or for a level without an image.
  std::optional<std::string> statusImage() const;
  const std::string &message() const { return message_; }
  const std::string &buttonTitle() const { return buttonTitle_; }
  // Fills the message and, after a failure, the button's title "Close".
  void updateMessage();

  struct Cell {
    std::string text;
    std::optional<std::string> toolTip;  // none while "hideToolTips" is true
    bool truncateAtStart = false;
  };
  size_t numberOfRows() const { return documentErrors_.size(); }
  // The cell of a column and row; none for a row beyond the list.
  std::optional<Cell> cell(const std::string &column, size_t row) const;
  // Sorts the problems in place, stably, by the column's key and direction;
  // an empty key does nothing.
  void sort(const std::string &key, bool ascending);
  const std::vector<DSDocumentError> &documentErrors() const { return documentErrors_; }
  // The ascending order of two rows by the column's key: -1, 0 or 1.
  int compare(const std::string &key, size_t rowA, size_t rowB) const;
  // Puts the rows in this order (row numbers of the current order; rows
  // not named keep their order after them).
  void reorder(const std::vector<size_t> &order);

  // "Document Process Issues", then "\r\n" and each problem's description,
  // in the order shown.
  std::string report() const;
  void clickedContinue();
  void clickedSendToSupport();

  // Called when the sheet is to go (after Continue).
  std::function<void()> dismiss;

  // "MMM dd, yyyy hh:mm:ss a" in the current locale and time zone.
  static std::string timestampText(std::chrono::system_clock::time_point time);

 private:
  std::vector<DSDocumentError> documentErrors_;
  std::function<void()> completionHandler_;
  std::string message_;
  std::string buttonTitle_ = "Continue";
};

// Shows the sheet on the window (or, without a display, writes it to the UI
// log and takes the scripted answers: {"button": "Send to Support"} and
// {"button": "Continue"}; unanswered, it continues). completion runs after
// the sheet has gone.
void presentEventLog(std::vector<DSDocumentError> errors, const ui::WindowId &window,
                     std::function<void()> completion);
