#pragma once

#include "console/console.h"
#include "protocol/operator.h"

namespace transfer {

// The operator at the console: each question in its form on the screen, answered by keys;
// Escape cancels.
class ConsoleOperator : public protocol::Operator {
  public:
    // An empty row of the sender's screens.
    static constexpr int kNoticeRow = 16;

    explicit ConsoleOperator(console::Console& console) : console_(console) {}

    bool replaceExisting(std::string_view name, protocol::ExistingFile asked) override;
    std::string replacementName() override;
    bool selectionCorrect() override;
    void refusalNotice(std::string_view rowText, std::string_view fullText) override;
    void refusalNoticeWithdrawn() override;
    void bytesChanged(const wire::ByteMap& map) override;
    bool cancelRequested() override { return console_.escapePressed(); }

  private:
    console::Console& console_;
};

}  // namespace transfer
