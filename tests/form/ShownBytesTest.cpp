#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/Fonts.h"
#include "platform/Label.h"
#include "platform/LinePane.h"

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

// Each byte leaves ink where a blank is drawn, and no two bytes of a row look alike.
void ExpectEachVisibleAndDistinct(const Render& render, const std::vector<int>& bytes) {
  const QImage blank = render(" ");
  std::vector<QImage> shown;
  for (const int byte : bytes) {
    shown.push_back(render(std::string(1, static_cast<char>(byte))));
    EXPECT_FALSE(shown.back() == blank) << "byte " << byte << " leaves no ink";
  }
  for (std::size_t a = 0; a < shown.size(); ++a) {
    for (std::size_t b = a + 1; b < shown.size(); ++b)
      EXPECT_FALSE(shown[a] == shown[b]) << "bytes " << bytes[a] << " and " << bytes[b];
  }
}

class ShownBytes : public ::testing::Test {
 protected:
  ShownBytes() { platform::RegisterFontSubstitutes(); }

  QImage InPane(const std::string& text) {
    device::LineList lines;
    platform::LinePane pane(&parent_, lines, {0, 0, 153, 169}, platform::SansSerifFont(11));
    lines.Append(text);
    pane.Show(lines.TakeChange());
    return pane.grab().toImage();
  }
  QImage InLabel(const std::string& text, const QFont& font) {
    platform::Label label(&parent_, {0, 0}, "HR=" + text, font, Qt::black);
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
      [this](const std::string& text) { return InLabel(text, platform::SansSerifFont(11)); },
      [this](const std::string& text) { return InLabel(text, platform::ArialFont(48)); },
  };
  for (const Render& render : renders) {
    ExpectEachVisibleAndDistinct(render, ControlBytes());
    ExpectEachVisibleAndDistinct(render, HighControlBytes());
  }
}

}  // namespace
}  // namespace tamrin::test
