/*
 * Keeps only pictures with a positive size and exactly size × size pixels. It sorts them largest
 * first; stable_sort keeps equal sizes in input order. It then drops pictures from the front until
 * the element count fits, and writes width, height and pixels for each remaining one.
 */
#include "platform/x11/wire/icon_property.h"

#include <algorithm>

namespace platform::x11 {

std::vector<std::uint32_t> IconPropertyElements(const std::vector<IconImage>& images,
                                                std::size_t maxElements) {
  std::vector<const IconImage*> order;
  for (const IconImage& image : images) {
    if (image.size > 0 && image.argb.size() == static_cast<std::size_t>(image.size) * image.size) {
      order.push_back(&image);
    }
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const IconImage* a, const IconImage* b) { return a->size > b->size; });
  std::size_t total = 0;
  for (const IconImage* image : order) total += 2 + image->argb.size();
  std::size_t first = 0;
  while (first < order.size() && total > maxElements) total -= 2 + order[first++]->argb.size();

  std::vector<std::uint32_t> elements;
  elements.reserve(total);
  for (std::size_t i = first; i < order.size(); ++i) {
    elements.push_back(static_cast<std::uint32_t>(order[i]->size));
    elements.push_back(static_cast<std::uint32_t>(order[i]->size));
    elements.insert(elements.end(), order[i]->argb.begin(), order[i]->argb.end());
  }
  return elements;
}

}  // namespace platform::x11
