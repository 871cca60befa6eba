// A device's state text (TDevice::stateInfo) as every reader outside the
// step sees it: files, undo snapshots, copies, drawing, IC generation, tools
// and tests.
//
// A step plan that keeps a device's text in arrays of its own (a delay
// line's history, circuit/CircuitStep.h) does not write it back after its
// steps: a step that moves the text links it to the plan, and the first read
// after that (any read: there is no other way to the text) has the plan write
// the text of the step made last and ends the link. So a text is copied once
// per read, never once per step or per call of many steps.
//
// Setting or editing the text from outside ends the link: readers see what
// was set, and the plan takes it in at its next load (the first step after
// the board's change mark moved). A copy carries the text, never the link.
// A linked text going away tells its plan; a plan that goes away, is cleared
// or finished again writes every text linked to it first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

// What a text links to: the plan that holds its newer value.
class TStateTextSource {
public:
    // Writes the text kept under `slot` into its device's text and ends the link.
    virtual void bringUpToDate(uint32_t slot) = 0;
    // The text of `slot` was set from outside or goes away: the plan no longer writes it.
    virtual void unlinkText(uint32_t slot) = 0;

protected:
    ~TStateTextSource() = default;
};

class TStateText {
public:
    TStateText() = default;
    TStateText(const TStateText& other) : text_(other.str()) {}
    TStateText& operator=(const TStateText& other)
    {
        if (this != &other) set(other.str());
        return *this;
    }
    TStateText& operator=(std::string text)
    {
        set(std::move(text));
        return *this;
    }
    ~TStateText() { unlink(); }

    // The text of the step made last.
    const std::string& str() const
    {
        if (source_) source_->bringUpToDate(slot_);
        return text_;
    }
    operator const std::string&() const { return str(); }
    size_t size() const { return str().size(); }
    bool empty() const { return str().empty(); }
    char operator[](size_t i) const { return str()[i]; }
    // The text to change in place (a type's Update, an edit): up to date, no
    // longer linked.
    std::string& edit()
    {
        str();
        return text_;
    }

    // Whether a plan holds a newer text than the one stored here (for tests:
    // the plan did not write it back); and how many times a plan wrote it.
    bool behind() const { return source_ != nullptr; }
    uint32_t writesFromStep() const { return writes_; }

    friend bool operator==(const TStateText& a, std::string_view b) { return a.str() == b; }
    friend bool operator==(const TStateText& a, const TStateText& b) { return a.str() == b.str(); }
    friend std::ostream& operator<<(std::ostream& o, const TStateText& t) { return o << t.str(); }

private:
    template <class Net, class Device>
    friend class TCircuitStep;

    void set(std::string text)
    {
        unlink();
        text_ = std::move(text);
    }
    void unlink()
    {
        if (!source_) return;
        TStateTextSource* s = std::exchange(source_, nullptr);
        s->unlinkText(slot_);
    }
    // For the plan: links the text to `slot` of `source` (a link to another
    // plan or slot ends first), and writes it, ending the link.
    void linkTo(TStateTextSource* source, uint32_t slot)
    {
        if (source_ == source && slot_ == slot) return;
        unlink();
        source_ = source;
        slot_ = slot;
    }
    std::string& writeFromStep()
    {
        source_ = nullptr;
        ++writes_;
        return text_;
    }

    // A read of a linked text has the plan write text_ through its own
    // pointer to the device.
    std::string text_;
    TStateTextSource* source_ = nullptr;
    uint32_t slot_ = 0;
    uint32_t writes_ = 0;
};
