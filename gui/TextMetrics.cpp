/*
 * Supplies the widths and heights rich text lays out with: by default each font gets a table of
 * its 256 Latin-1 character widths, built once from the font's own text width, and a text's width
 * is the sum of its characters' entries. One process-wide metrics object is current;
 * SetTextMetrics swaps it, and a null brings back the font tables. TMeasureFont makes a font the
 * drawing font for its lifetime and puts the previous one back on destruction.
 */
#include "gui/TextMetrics.h"

#include "platform/Graphics.h"
#include "platform/Stream.h"

#include <array>
#include <unordered_map>

namespace {
// The fonts' own widths, one table per font (keyed by its identity).
class TFontMetrics : public TTextMetrics {
public:
    int CharWidth(const TImageFontPtr& font, unsigned char c) override { return Table(font)[c]; }
    int LineHeight(const TImageFontPtr& font) override { return Resolve(font)->TextHeight(); }

private:
    TImageFontPtr Resolve(const TImageFontPtr& font) const
    {
        // A null font means the font current at the call, so the table used follows whatever
        // drawing font is set then.
        return font ? font : CurrentGraphics().EffectiveFont();
    }
    const std::array<int, 256>& Table(const TImageFontPtr& font)
    {
        const TImageFontPtr f = Resolve(font);
        // Repeated calls for one font skip the map lookup; last_ is reassigned below whenever the
        // map is cleared or extended.
        if (lastId_ == f->Id() && last_) return *last_;
        auto it = tables_.find(f->Id());
        if (it == tables_.end()) {
            // The whole cache is dropped once 32 fonts are held; tables are rebuilt on their next
            // use.
            if (tables_.size() >= 32) tables_.clear(); // a few fonts in use at a time
            std::array<int, 256> t{};
            // Each byte is measured as its UTF-8 form, e.g. byte 0xE9 becomes two UTF-8 bytes
            // before the font measures it.
            for (int c = 0; c < 256; ++c) t[size_t(c)] = f->TextWidth(Latin1ToUtf8(std::string(1, char(c))));
            it = tables_.emplace(f->Id(), t).first;
        }
        lastId_ = f->Id();
        last_ = &it->second;
        return it->second;
    }
    std::unordered_map<uint64_t, std::array<int, 256>> tables_;
    uint64_t lastId_ = 0;
    const std::array<int, 256>* last_ = nullptr;
};

std::shared_ptr<TTextMetrics>& Current()
{
    static std::shared_ptr<TTextMetrics> m = std::make_shared<TFontMetrics>();
    return m;
}
} // namespace

int TTextMetrics::Width(const TImageFontPtr& font, const char* text, size_t n)
{
    int w = 0;
    for (size_t i = 0; i < n; ++i) w += CharWidth(font, static_cast<unsigned char>(text[i]));
    return w;
}

TTextMetrics& TextMetrics() { return *Current(); }

void SetTextMetrics(std::shared_ptr<TTextMetrics> metrics)
{
    // Falling back to a new default keeps TextMetrics from ever returning through a null pointer.
    Current() = metrics ? std::move(metrics) : std::make_shared<TFontMetrics>();
}

std::string Latin1Text(const std::string& latin1)
{
    // Only text holding a byte of 0x80 or above is converted, since pure ASCII is already valid
    // UTF-8.
    for (char c : latin1)
        if (static_cast<unsigned char>(c) >= 0x80) return Latin1ToUtf8(latin1);
    return latin1;
}

TMeasureFont::TMeasureFont(TImageFontPtr font) : saved_(GetImageFont()) { SetImageFont(std::move(font)); }

TMeasureFont::~TMeasureFont() { SetImageFont(saved_); }
