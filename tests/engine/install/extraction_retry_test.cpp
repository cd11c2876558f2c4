/*
 * Runs extractWithRetries against a scripted ExtractionSteps and checks both the text it returns
 * and the order of steps it took. A code of 0 gives empty text, and any other code gives "#" and
 * the number, except for 1018. The first 1018 is followed by trimWorkingSet and one more try. A
 * second 1018 calls handOver unless inHelper is set, and handOver's answer becomes the result,
 * with no answer giving "#1016".
 */
#include "engine/install/extraction_retry.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

using namespace pellion;

namespace {

// Answers each library call from a script of codes and writes down every step.
class ScriptedSteps : public ExtractionSteps {
public:
    ScriptedSteps(std::deque<int32_t> codes, std::optional<std::u16string> childAnswer)
        : codes_(std::move(codes)), childAnswer_(std::move(childAnswer))
    {
    }

    int32_t extractOnce() override
    {
        log += "extract ";
        // An empty queue answers 0, so any call beyond the script reads as success.
        const int32_t code = codes_.empty() ? 0 : codes_.front();
        if (!codes_.empty())
            codes_.pop_front();
        return code;
    }
    void trimWorkingSet() override { log += "trim "; }
    std::optional<std::u16string> handOver() override
    {
        log += "child ";
        // nullopt is the case the tests call a child that failed to run.
        return childAnswer_;
    }

    // Each step appends its word and a space, in call order.
    std::string log;

private:
    std::deque<int32_t> codes_;
    std::optional<std::u16string> childAnswer_;
};

TEST(ExtractionRetries, OutOfMemoryIsRetriedThenHandedToAChild)
{
    struct Case {
        const char* what;
        std::deque<int32_t> codes;
        std::optional<std::u16string> child;
        bool inHelper;
        std::u16string result;
        std::string steps;
    };
    const Case cases[] = {
        {"success at once", {0}, u"", false, u"", "extract "},
        {"another error is final", {1003}, u"", false, u"#1003", "extract "},
        {"out of memory, then success", {1018, 0}, u"", false, u"", "extract trim extract "},
        {"out of memory, then another error", {1018, 1006}, u"", false, u"#1006", "extract trim extract "},
        {"twice out of memory: the child succeeds", {1018, 1018}, u"", false, u"", "extract trim extract child "},
        {"the child's error text is the answer", {1018, 1018}, u"#1006", false, u"#1006",
         "extract trim extract child "},
        {"a child that failed to run", {1018, 1018}, std::nullopt, false, u"#1016", "extract trim extract child "},
        {"a helper never hands over again", {1018, 1018}, u"", true, u"#1018", "extract trim extract "},
    };
    for (const Case& c : cases) {
        ScriptedSteps steps(c.codes, c.child);
        EXPECT_EQ(extractWithRetries(steps, c.inHelper), c.result) << c.what;
        EXPECT_EQ(steps.log, c.steps) << c.what;
    }
}

}  // namespace
