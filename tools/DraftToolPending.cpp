// Weak stand-in for the placement dialog while it is still to come: no
// answer. The real definition (tools/CreationInfoDialog.cpp) replaces it;
// delete this file when that one is in.
#include "circuit/Draft.h"

__attribute__((weak)) std::string TDraftTool::popupRequestWindow(const TDraftPtr&, const std::string&, std::string&,
                                                                  const std::vector<std::shared_ptr<TRequestFactory>>&)
{
    return std::string();
}
