// System dialogs answered from queues, for tests of commands that ask: file
// requests take the next queued path ("" when none is left), Confirm and
// Proceed the next queued answer (Confirm 0 and Proceed -1, cancel, when none
// is left); questions and notices are recorded.
#pragma once

#include "platform/qt/Gui.h"

#include <deque>
#include <string>
#include <vector>

class TScriptedDialogs : public TSystemDialogs {
public:
    std::deque<std::string> files;
    std::deque<int> answers; // Proceed and Confirm
    std::vector<std::string> questions, notices;
    int fileRequests = 0;
    std::string lastStart;  // the initial path of the last file request
    std::string lastFilter; // and its filter

    std::string RequestFile(const std::string&, const std::string& filter, bool, const std::string& initialPath) override
    {
        ++fileRequests;
        lastStart = initialPath;
        lastFilter = filter;
        if (files.empty()) return "";
        auto f = files.front();
        files.pop_front();
        return f;
    }
    std::string RequestDir(const std::string&, const std::string&) override { return ""; }
    bool RequestColor(int&, int&, int&) override { return false; }
    int Confirm(const std::string& q, bool) override
    {
        questions.push_back(q);
        return next(0);
    }
    int Proceed(const std::string& q, bool) override
    {
        questions.push_back(q);
        return next(-1);
    }
    void Notify(const std::string& text, bool) override { notices.push_back(text); }

private:
    int next(int fallback)
    {
        if (answers.empty()) return fallback;
        int a = answers.front();
        answers.pop_front();
        return a;
    }
};
