#include <gtest/gtest.h>

#include <QHashFunctions>
#include <QImage>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "widgets/Fonts.h"
#include "widgets/Label.h"
#include "widgets/LinePane.h"

namespace tamrin::test {
namespace {

using Render = std::function<QImage(const std::string& text)>;

std::vector<int> ControlBytes() {
  std::vector<int> bytes;
  for (int byte = 0; byte < 0x20; ++byte)
    bytes.push_back(byte);
  bytes.push_back(0x7f);
  return bytes;
}

std::vector<int> HighControlBytes() {
  std::vector<int> bytes;
  for (int byte = 0x80; byte < 0xa0; ++byte)
    bytes.push_back(byte);
  return bytes;
}

// The blanks and the bytes that Latin-1 draws as nothing, beside what they could pass for.
std::vector<int> BlankBytes() {
  return {0x20, 0xa0, 0xad, '-', '_'};
}

std::vector<int> AllBytes() {
  std::vector<int> bytes;
  for (int byte = 0; byte < 0x100; ++byte)
    bytes.push_back(byte);
  return bytes;
}

// Each byte (a blank aside) leaves ink where nothing is drawn, and no two bytes look alike.
void ExpectEachVisibleAndDistinct(const Render& render, const std::vector<int>& bytes) {
  const QImage nothing = render("");
  std::vector<QImage> shown;
  for (const int byte : bytes) {
    shown.push_back(render(std::string(1, static_cast<char>(byte))));
    if (byte != ' ') {
      EXPECT_FALSE(shown.back() == nothing) << "byte " << byte << " leaves no ink";
    }
  }
  std::multimap<std::size_t, std::size_t> byPicture;
  for (std::size_t a = 0; a < shown.size(); ++a) {
    const QImage& image = shown[a];
    const std::size_t key =
        qHashBits(image.constBits(), static_cast<std::size_t>(image.sizeInBytes()));
    const auto [first, last] = byPicture.equal_range(key);
    for (auto same = first; same != last; ++same) {
      EXPECT_FALSE(shown[same->second] == image)
          << "bytes " << bytes[same->second] << " and " << bytes[a] << " look alike";
    }
    byPicture.emplace(key, a);
  }
}

class ShownBytes : public ::testing::Test {
 protected:
  ShownBytes() { widgets::RegisterFontSubstitutes(); }

  QImage InPane(const std::string& text) {
    device::LineList lines;
    widgets::LinePane pane(&parent_, lines, {0, 0, 153, 169}, widgets::SansSerifFont(11));
    lines.Append(text);
    pane.Show(lines.TakeChange());
    return pane.grab().toImage();
  }
  QImage InLabel(const std::string& text, const QFont& font) {
    widgets::Label label(&parent_, {0, 0}, "HR=" + text, font, Qt::black);
    QImage image(240, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
  }

  QWidget parent_;
};

TEST_F(ShownBytes, ControlBytesAreVisibleAndDistinctInPanesAndLabels) {
  const Render renders[] = {
      [this](const std::string& text) { return InPane(text); },
      [this](const std::string& text) { return InLabel(text, widgets::SansSerifFont(11)); },
      [this](const std::string& text) { return InLabel(text, widgets::ArialFont(48)); },
  };
  for (const Render& render : renders) {
    ExpectEachVisibleAndDistinct(render, ControlBytes());
    ExpectEachVisibleAndDistinct(render, HighControlBytes());
    ExpectEachVisibleAndDistinct(render, BlankBytes());
  }
}

// In the panes' font every byte, printable or not, is a picture of its own.
TEST_F(ShownBytes, NoTwoBytesLookAlikeInAPane) {
  ExpectEachVisibleAndDistinct([this](const std::string& text) { return InPane(text); },
                               AllBytes());
}

}  // namespace
}  // namespace tamrin::test
