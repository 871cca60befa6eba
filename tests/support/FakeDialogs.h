// System dialogs for tests of code that asks, chooses files or colours, or
// notifies: install with SetSystemDialogs(std::make_shared<TFakeDialogs>()),
// and SetSystemDialogs(nullptr) in the tear-down.
//
// Answers come from queues, taken front first; when a queue is empty the
// matching fallback answers:
//   RequestFile   files, then "" (cancelled)
//   RequestDir    dirs, then "" (cancelled)
//   RequestColor  colors, then cancelled (the colour stays)
//   Confirm       answers, then confirmAnswer (0: No)
//   Proceed       answers, then proceedAnswer (-1: Cancel)
// Confirm and Proceed share one queue, in the order they are asked; onQuestion
// runs as each of them is asked (before it is answered), as the handlers a
// question's loop runs would.
//
// Everything shown is recorded: `shown` lists every dialog in order as
// "file <title>|<filter>", "dir <title>", "colour", "confirm <text>",
// "proceed <text>" or "notify <text>" (texts as they reach the dialogs, keys
// resolved); `questions` and `serious` the Confirm and Proceed texts and
// their seriousness and window titles ("" for Confirm and an untitled Proceed),
// `notices` the Notify texts, `offered` the start colour of
// each colour request, and the last file request's start path and filter.
#pragma once

#include "platform/qt/Gui.h"

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class TFakeDialogs : public TSystemDialogs {
public:
    struct TColorAnswer {
        bool ok = false;   // false: the chooser was cancelled
        int r = 0, g = 0, b = 0;
    };

    explicit TFakeDialogs(int confirmFallback = 0, int proceedFallback = -1)
        : confirmAnswer(confirmFallback), proceedAnswer(proceedFallback)
    {
    }

    // Answers.
    std::deque<std::string> files, dirs;
    std::deque<TColorAnswer> colors;
    std::deque<int> answers;   // Confirm and Proceed
    int confirmAnswer, proceedAnswer;
    std::function<void()> onNotice;     // runs after each notice is recorded
    std::function<void()> onQuestion;   // runs as each Confirm or Proceed is asked

    // Record.
    std::vector<std::string> shown;
    std::vector<std::string> questions, notices;
    std::vector<bool> serious;        // per question
    std::vector<std::string> titles;  // per question
    std::vector<std::array<int, 3>> offered;
    int fileRequests = 0;
    std::string lastStart, lastFilter;

    std::string RequestFile(const std::string& title, const std::string& filter, bool,
                            const std::string& initialPath) override
    {
        shown.push_back("file " + title + "|" + filter);
        ++fileRequests;
        lastStart = initialPath;
        lastFilter = filter;
        return next(files, std::string());
    }
    std::string RequestDir(const std::string& title, const std::string&) override
    {
        shown.push_back("dir " + title);
        return next(dirs, std::string());
    }
    bool RequestColor(int& r, int& g, int& b) override
    {
        shown.push_back("colour");
        offered.push_back({r, g, b});
        const TColorAnswer a = next(colors, TColorAnswer());
        if (!a.ok) return false;
        r = a.r;
        g = a.g;
        b = a.b;
        return true;
    }
    int Confirm(const std::string& text, bool isSerious) override
    {
        return ask("confirm ", text, isSerious, "", confirmAnswer);
    }
    int Proceed(const std::string& text, bool isSerious, const std::string& title) override
    {
        return ask("proceed ", text, isSerious, title, proceedAnswer);
    }
    void Notify(const std::string& text, bool) override
    {
        shown.push_back("notify " + text);
        notices.push_back(text);
        if (onNotice) onNotice();
    }

private:
    template <class T>
    static T next(std::deque<T>& queue, const T& fallback)
    {
        if (queue.empty()) return fallback;
        T a = queue.front();
        queue.pop_front();
        return a;
    }
    int ask(const char* kind, const std::string& text, bool isSerious, const std::string& title, int fallback)
    {
        shown.push_back(kind + text);
        questions.push_back(text);
        serious.push_back(isSerious);
        titles.push_back(title);
        if (onQuestion) onQuestion();
        return next(answers, fallback);
    }
};
