/*
 * Checks that each message recorder, while alive, is what Messages() returns, records texts with
 * their kind in call order, and on leaving scope restores the seam in force before it, so
 * recorders nest; and that queued yes/no answers come out in order, then false.
 */
#include "platform/TMessageSeam.h"

#include <gtest/gtest.h>

namespace corvandel {
namespace {

TEST(MessageRecorder, RecordsInOrderAndRestoresThePreviousSeam) {
  TMessageSeam* before = &Messages();
  {
    TMessageRecorder outer;
    {
      TMessageRecorder inner;
      Messages().ShowMessage("inner");
      EXPECT_EQ(&Messages(), &inner);
    }
    EXPECT_EQ(&Messages(), &outer);
    Messages().ShowError("failed");
    Messages().ShowMessage("done");
    // "inner" is absent because that text went to the inner recorder.
    EXPECT_EQ(outer.AllTexts(), (std::vector<std::string>{"failed", "done"}));
    EXPECT_EQ(outer.Texts(TMessageRecorder::TKind::Message), std::vector<std::string>{"done"});
  }
  EXPECT_EQ(&Messages(), before);
}

TEST(MessageRecorder, HandsOutQueuedAnswersThenNo) {
  TMessageRecorder recorder;
  recorder.YesNoAnswers = {true, false, true};
  EXPECT_TRUE(Messages().MessageYesNo("a"));
  EXPECT_FALSE(Messages().MessageYesNo("b"));
  EXPECT_TRUE(Messages().MessageYesNo("c"));
  EXPECT_FALSE(Messages().MessageYesNo("d"));
  EXPECT_EQ(recorder.Texts(TMessageRecorder::TKind::YesNo).size(), 4u);
}

}  // namespace
}  // namespace corvandel
