#include <gtest/gtest.h>

#include "Printable.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTextDocument>
#include <QWindow>
#include <algorithm>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

#include "EventLoop.h"
#include "FormFixture.h"
#include "FormState.h"
#include "RecordingErrorBox.h"
#include "widgets/CheckBox.h"
#include "widgets/ComboBox.h"
#include "widgets/DisplayText.h"
#include "widgets/ErrorBox.h"
#include "widgets/HandlerBoundary.h"
#include "widgets/Memo.h"

namespace tamrin::test {
namespace {

template <class Pane>
QString ScreenOf(const Pane& pane) {
  QStringList lines;
  for (const std::string& line : pane.Lines().Lines())
    lines << widgets::DisplayText(line);
  return lines.join('\n');
}

class Screen : public FormFixture {
 protected:
  Screen() {
    MakeForm();
    Form().Button2Click(nullptr);
  }
  void Feed(std::string_view bytes) { Form().Session().Receive(bytes); }
};

TEST_F(Screen, ChipTextIsShownAsPlainTextNeverAsMarkup) {
  Feed("<b>bold</b> &amp; \x01\x7f\xe9\r");
  Feed("BU=<i>x</i> &&a&b\r");
  Form().Frames.Flush();
  EXPECT_EQ(Form().Memo3.ShownText(), QString::fromUtf8("<b>bold</b> &amp; \u2401\u2421\u00e9"));
  EXPECT_EQ(Form().Label1.ShownText(), QStringLiteral("BU=<i>x</i> &&a&b"));
  EXPECT_EQ(Form().Label1.Caption(), "BU=<i>x</i> &&a&b");
  EXPECT_EQ(Form().Memo2.Line(0), "<b>bold</b> &amp; \x01\x7f\xe9") << "the model keeps the bytes";
}

// A value never runs past its column: the left pair ends where the right pair begins, the
// right pair at the window's edge. A caption that would is drawn smaller, whole; one that
// fits looks as it always has, also after a long one.
TEST_F(Screen, ValuesNeverRunPastTheirColumn) {
  TForm1& form = Form();
  const struct {
    const char* name;
    widgets::Label& label;
    std::string shortLine, longLine;
    int columnEnd;
  } cases[] = {
      {"HR, black", form.Label2, "IHR=75", "IHR=99999", form.Label3.x()},
      {"HR, green", form.Label5, "HR=75", "HR=99999", form.Label3.x()},
      {"SD, red", form.Label3, "SD=45", "SD=99999", form.width()},
      {"HF, blue", form.Label4, "HF=1234", "HF=31449", form.width()},
  };
  for (const auto& [name, label, shortLine, longLine, columnEnd] : cases) {
    SCOPED_TRACE(name);
    Feed(shortLine + "\r");
    form.Frames.Flush();
    const QSize shortSize = label.size();
    const QImage shortLook = label.grab().toImage();
    EXPECT_LE(label.geometry().right() + 1, columnEnd);
    Feed(longLine + "\r");
    form.Frames.Flush();
    EXPECT_LE(label.geometry().right() + 1, columnEnd) << label.ShownText().toStdString();
    EXPECT_EQ(label.height(), shortSize.height());
    // Every digit is drawn: the ink ends before the label's right edge, not cut by it.
    const QImage longLook = label.grab().toImage();
    int inkRight = -1;
    for (int x = 0; x < longLook.width(); ++x)
      for (int y = 0; y < longLook.height(); ++y)
        if (QColor(longLook.pixel(x, y)).hsvSaturation() > 100 || qGray(longLook.pixel(x, y)) < 100)
          inkRight = x;
    EXPECT_GT(inkRight, longLook.width() * 3 / 4);
    EXPECT_LT(inkRight, longLook.width() - 1);
    Feed(shortLine + "\r");
    form.Frames.Flush();
    EXPECT_EQ(label.size(), shortSize);
    EXPECT_EQ(label.grab().toImage(), shortLook);
  }
}

// The parameters line runs under W-: its tip shows it whole, as plain text.
TEST_F(Screen, TheParametersTipShowsTheWholeLine) {
  for (const std::string line : {"BU=W128 S7 G5", "BU=<b>W064</b> &amp;"}) {
    Feed(line + "\r");
    Form().Frames.Flush();
    QTextDocument tip;
    tip.setHtml(Form().Label1.toolTip());
    EXPECT_EQ(tip.toPlainText().toStdString(), line);
    EXPECT_FALSE(Form().Label1.testAttribute(Qt::WA_TransparentForMouseEvents));
  }
}

TEST_F(Screen, PanesShowTheirLinesAfterEveryRefresh) {
  std::mt19937 random(7);
  const std::string alphabet = "AB=0\r\r\rHRIS\n\x02";
  for (int round = 0; round < 200; ++round) {
    std::string chunk;
    for (std::size_t n = 1 + random() % 12; n > 0; --n)
      chunk += alphabet[random() % alphabet.size()];
    Feed(chunk);
    if (round % 17 == 0) Form().Button2Click(nullptr);
    if (random() % 3 == 0) {
      Form().Frames.Flush();
      ASSERT_EQ(Form().Memo2.ShownText(), ScreenOf(Form().Memo2)) << round;
      ASSERT_EQ(Form().Memo3.ShownText(), ScreenOf(Form().Memo3)) << round;
    }
  }
}

TEST_F(Screen, ManyChunksInOnePassGiveOneRefresh) {
  Form().Frames.Flush();
  const auto before = Form().Memo2.Refreshes();
  for (int i = 0; i < 300; ++i)
    Feed("IHR=07" + std::to_string(i % 10) + "\r");
  EXPECT_EQ(Form().Memo2.Refreshes(), before);
  ASSERT_TRUE(PumpUntil([&] { return Form().Memo2.Refreshes() > before; }));
  EXPECT_EQ(Form().Memo2.Refreshes(), before + 1);
  EXPECT_EQ(Form().Memo3.ShownText(), ScreenOf(Form().Memo3));
}

// The panes keep a reading pace, but no line waits for more bytes to bring a frame: a line
// that came just after the panes' turn is shown at their next one, with the line quiet.
TEST_F(Screen, ALineThatMissedThePanesTurnShowsWithTheLineQuiet) {
  const auto viewEndsWith = [&](const char* line) {
    return Form().Memo3.ViewText().endsWith(QString::fromLatin1(line));
  };
  Feed("IHR=071\r");
  ASSERT_TRUE(PumpUntil([&] { return viewEndsWith("IHR=071"); }));
  Feed("IHR=072\rHR=088\r");
  EXPECT_TRUE(PumpUntil([&] { return viewEndsWith("IHR=072"); }));
  EXPECT_TRUE(PumpUntil([&] { return Form().Label5.Caption() == "HR= 88"; }));
}

TEST_F(Screen, LabelsSizeThemselvesToTheirText) {
  const int before = Form().Label5.width();
  Feed("HR=123456\r");
  Form().Frames.Flush();
  EXPECT_GT(Form().Label5.width(), before);
  EXPECT_EQ(Form().Label5.pos(), QPoint(168, 56));
}

struct ErrorTextCase {
  std::string message;
  std::string shown;
};

void PrintTo(const ErrorTextCase& c, std::ostream* os) {
  *os << Printable(c.message);
}

class ErrorBoxText : public ::testing::TestWithParam<ErrorTextCase> {};

TEST_P(ErrorBoxText, BreaksAtCrAndEndsWithAFullStop) {
  EXPECT_EQ(widgets::ErrorBoxText(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorBoxText,
    testing::Values(ErrorTextCase{"TCOMPORT : cannot open x\rNo such file or directory",
                                  "TCOMPORT : cannot open x\nNo such file or directory."},
                    ErrorTextCase{"done.", "done."}, ErrorTextCase{"a,", "a,"},
                    ErrorTextCase{"a-", "a-"}, ErrorTextCase{"a/", "a/."},
                    ErrorTextCase{"code 1", "code 1."}, ErrorTextCase{"", ""}));

class Controls : public ::testing::Test {
 protected:
  RecordingErrorBox errors_;
  widgets::HandlerBoundary boundary_{errors_};
  QWidget window_;
};

TEST_F(Controls, CheckBoxRunsItsHandlerOnEveryChangeAndOnlyThen) {
  widgets::CheckBox box(&window_, boundary_, {0, 0, 20, 20});
  int clicks = 0;
  box.SetOnClick([&] { ++clicks; });
  box.SetChecked(false);
  EXPECT_EQ(clicks, 0);
  box.SetChecked(true);
  EXPECT_EQ(clicks, 1);
  box.SetChecked(true);
  EXPECT_EQ(clicks, 1);
  box.click();  // the operator
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(box.Checked());
}

TEST_F(Controls, HandlerErrorEndsTheHandlerAndGoesToTheErrorBox) {
  widgets::CheckBox box(&window_, boundary_, {0, 0, 20, 20});
  bool after = false;
  box.SetOnClick([&] {
    throw std::runtime_error("TCOMPORT : cannot open \rNo such file or directory");
    after = true;
  });
  box.click();
  EXPECT_FALSE(after);
  EXPECT_EQ(errors_.messages,
            std::vector<std::string>{"TCOMPORT : cannot open \rNo such file or directory"});
  // From code, the error goes on to the caller.
  EXPECT_THROW(box.SetChecked(false), std::runtime_error);
}

TEST_F(Controls, PortListKeepsItsTextAndNeverSelectsByItself) {
  widgets::ComboBox list(&window_, boundary_, {0, 0, 100, 20}, "PortSel");
  list.AddItem("/dev/ttyUSB0");
  list.AddItem("/dev/ttyUSB1");
  EXPECT_EQ(list.ItemIndex(), -1);
  EXPECT_EQ(list.Text(), "PortSel");
  list.SetItemIndex(1);
  EXPECT_EQ(list.Text(), "/dev/ttyUSB1");
  EXPECT_EQ(list.SelectedItem(), "/dev/ttyUSB1");
  list.ClearItems();
  EXPECT_EQ(list.ItemIndex(), -1);
  EXPECT_EQ(list.SelectedItem(), "");
  EXPECT_EQ(list.Text(), "/dev/ttyUSB1");
  list.AddItem("/dev/ttyUSB1");
  EXPECT_EQ(list.ItemIndex(), -1) << "an entry equal to the text is not selected";
  list.SetItemIndex(0);
  QTest::keyClicks(list.lineEdit(), "x");
  EXPECT_EQ(list.ItemIndex(), -1) << "typing selects nothing";
  list.lineEdit()->setText("/dev/ttyUSB1");
  QTest::keyClick(list.lineEdit(), Qt::Key_Return);
  EXPECT_EQ(list.ItemIndex(), -1) << "nor does Enter on a text equal to an entry";
}

TEST_F(Controls, PortListRunsItsEnterHandlerWhenFocusComesFromAnotherControl) {
  widgets::CheckBox other(&window_, boundary_, {0, 30, 20, 20});
  widgets::ComboBox list(&window_, boundary_, {0, 0, 100, 20}, "PortSel");
  int enters = 0;
  list.SetOnEnter([&] { ++enters; });
  window_.show();
  window_.activateWindow();
  ASSERT_TRUE(PumpUntil([&] { return window_.isActiveWindow(); }));
  other.setFocus(Qt::TabFocusReason);
  const int before = enters;
  list.setFocus(Qt::TabFocusReason);
  EXPECT_EQ(enters, before + 1);
  list.setFocus(Qt::PopupFocusReason);
  EXPECT_EQ(enters, before + 1);
}

TEST_F(Screen, ChartZoomsPansAndRestoresWithTheMouse) {
  widgets::Chart& chart = Form().Chart1;
  Form().show();
  const QRect plot = chart.PlotArea();
  const QPoint from = plot.topLeft() + QPoint(plot.width() / 4, plot.height() / 4);
  const QPoint to = plot.center();
  QTest::mousePress(&chart, Qt::LeftButton, {}, from);
  QTest::mouseMove(&chart, to);
  QTest::mouseRelease(&chart, Qt::LeftButton, {}, to);
  ASSERT_TRUE(chart.Zoomed());
  const auto zoomedX = chart.Horizontal();
  const auto zoomedY = chart.Vertical();
  EXPECT_NEAR(zoomedX.minimum, 1023 * 0.25, 16);
  EXPECT_NEAR(zoomedX.maximum, 1023 * 0.5, 16);
  EXPECT_NEAR(zoomedY.maximum, 255 * 0.75, 8);
  EXPECT_NEAR(zoomedY.minimum, 255 * 0.5, 8);

  QTest::mousePress(&chart, Qt::RightButton, {}, to);
  QTest::mouseMove(&chart, to + QPoint(40, 0));
  QTest::mouseRelease(&chart, Qt::RightButton, {}, to + QPoint(40, 0));
  EXPECT_LT(chart.Horizontal().minimum, zoomedX.minimum) << "dragging right shows what lay left";
  EXPECT_NEAR(chart.Horizontal().maximum - chart.Horizontal().minimum,
              zoomedX.maximum - zoomedX.minimum, 1e-9);

  QTest::mouseDClick(&chart, Qt::LeftButton, {}, to);
  EXPECT_FALSE(chart.Zoomed());
  EXPECT_EQ(chart.Horizontal().maximum, 1023);
  EXPECT_EQ(chart.Vertical().maximum, 255);
}

// The chart repaints only the columns around new samples, and in them the rows the trace
// covered before and covers now; after any run of such repaints the window shows what one
// whole paint draws: in column runs, with the values beyond a zoomed scale, and zoomed in
// as a polyline.
TEST_F(Screen, ChartRepaintedInPartsShowsWhatAWholePaintShows) {
  widgets::Chart& chart = Form().Chart1;
  Form().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form()));
  struct Scale {
    const char* name;
    std::optional<std::pair<widgets::Chart::Range, widgets::Chart::Range>> zoom;
  };
  const Scale scales[] = {{"whole ring", std::nullopt},
                          {"values beyond the scale", {{{0, 1023}, {90, 170}}}},
                          {"zoomed in", {{{100, 160}, {20, 230}}}}};
  std::mt19937 random(11);
  int value = 128;
  for (const Scale& scale : scales) {
    SCOPED_TRACE(scale.name);
    if (scale.zoom) chart.ZoomTo(scale.zoom->first, scale.zoom->second);
    for (int round = 0; round < 48; ++round) {
      // Runs of points anywhere in the series, so that no later repaint hides what an
      // earlier one left out, and no other control's repaint covers the chart. The values
      // wander a few steps at a time with a jump now and then, as a trace does.
      for (std::size_t runs = 1 + random() % 3; runs > 0; --runs) {
        const std::size_t start = random() % 1024;
        for (std::size_t n = 1 + random() % 12; n > 0; --n) {
          value = random() % 16 == 0
                      ? static_cast<int>(random() % 256)
                      : std::clamp(value + static_cast<int>(random() % 9) - 4, 0, 255);
          Form().Series1.SetY((start + n) % 1024, static_cast<double>(value));
        }
      }
      Form().Frames.Flush();
      QApplication::processEvents();
    }
    const QImage shown = Shown(chart);
    chart.repaint();
    const QImage whole = Shown(chart);
    ASSERT_EQ(shown.size(), whole.size());
    EXPECT_TRUE(shown == whole);
  }
}

// The receive log and a report pane's view repaint only from their first changed line down,
// moving what stays up as new lines push it; either way the window shows what one whole
// paint draws.
TEST_F(Screen, PanesRepaintedInPartsShowWhatAWholePaintShows) {
  Form().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form()));
  struct Case {
    const char* name;
    QWidget& pane;
    std::string alphabet;
    std::string lineStart;  // every chunk one whole line with this key, or any bytes
  };
  const Case cases[] = {
      {"receive log", Form().Memo2, "HR=0123456789 \r\r\x01", ""},
      {"report pane", Form().Memo4, "0123456789 ", "HF="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(5);
    for (int round = 0; round < 120; ++round) {
      std::string chunk = c.lineStart;
      // Now and then a line long enough to wrap, so that the lines outgrow the pane.
      for (std::size_t n = 1 + random() % (round % 10 == 0 ? 120 : 8); n > 0; --n)
        chunk += c.alphabet[random() % c.alphabet.size()];
      if (!c.lineStart.empty()) chunk += '\r';
      Feed(chunk);
      Form().Frames.Flush();
      QApplication::processEvents();
      const QImage shown = Shown(c.pane);
      c.pane.repaint();
      ASSERT_TRUE(shown == Shown(c.pane)) << "round " << round;
    }
  }
}

// A label draws again only the part from its first changed glyph on, in the rows those
// glyphs cover; after any run of new values the window shows what one whole paint draws,
// where the big labels overlap too.
TEST_F(Screen, LabelsRepaintedInPartsShowWhatAWholePaintShows) {
  Form().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form()));
  const std::string keys[] = {"IHR=", "HR=", "SD=", "HF="};
  const std::string digits = "0123456789";
  std::mt19937 random(11);
  for (int round = 0; round < 150; ++round) {
    std::string line = keys[random() % std::size(keys)];
    // Mostly a value of the same width; now and then a longer or shorter one.
    for (std::size_t n = round % 7 == 0 ? 1 + random() % 6 : 3; n > 0; --n)
      line += digits[random() % digits.size()];
    Feed(line + "\r");
    Form().Frames.Flush();
    QApplication::processEvents();
    const QImage shown = Shown(Form()).copy(0, 0, Form().width(), 112);
    Form().repaint();
    ASSERT_TRUE(shown == Shown(Form()).copy(0, 0, Form().width(), 112)) << "round " << round;
  }
}

// While the operator is elsewhere a report pane shows its newest lines in its own view; the
// editor catches up when the operator comes to the pane, and what was typed there stays,
// on its own line, in both.
TEST_F(Screen, ReportPaneShowsNewLinesAndKeepsWhatTheOperatorTyped) {
  widgets::Memo& pane = Form().Memo3;
  ASSERT_TRUE(ShowActive());
  Form().Button1.setFocus(Qt::TabFocusReason);
  for (int i = 0; i < 300; ++i)
    Feed("IHR=" + std::to_string(i) + "\r");
  Form().Frames.Flush();
  ASSERT_FALSE(pane.Editing());
  const QStringList view = pane.ViewText().split('\n');
  EXPECT_LE(view.size(), 128) << "the view keeps only the newest paragraphs";
  EXPECT_EQ(view.back(), QStringLiteral("IHR=299"));
  EXPECT_EQ(view.front(), QStringLiteral("IHR=") + QString::number(300 - view.size()));

  pane.setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(pane.Editing());
  QTest::keyClick(&pane, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(&pane, " typed");
  Feed("IHR=300\r");
  Form().Frames.Flush();
  Form().Button1.setFocus(Qt::TabFocusReason);
  ASSERT_FALSE(pane.Editing());
  Feed("IHR=301\r");
  Form().Frames.Flush();
  EXPECT_TRUE(pane.ViewText().endsWith(QStringLiteral("IHR=299 typed\nIHR=300\nIHR=301")))
      << pane.ViewText().right(60).toStdString();
  EXPECT_TRUE(pane.ShownText().endsWith(QStringLiteral("IHR=299 typed\nIHR=300\nIHR=301")));
  EXPECT_TRUE(pane.ShownText().startsWith(QStringLiteral("IHR=0\nIHR=1\n")));

  Form().Button2Click(nullptr);  // Reset clears both, typing included
  Form().Frames.Flush();
  EXPECT_EQ(pane.ViewText(), QString());
  EXPECT_EQ(pane.ShownText(), QString());
}

// Handing a report pane to the editor and back gives back every byte the operator left
// alone, and what was typed beyond the bytes a pane can show becomes "?".
TEST_F(Screen, ReportPaneGivesBackItsBytesAfterTheEditor) {
  widgets::Memo& pane = Form().Memo3;
  ASSERT_TRUE(ShowActive());
  std::string every;
  for (int byte = 1; byte < 256; ++byte) {
    if (byte != '\r') every.push_back(static_cast<char>(byte));
  }
  Feed("X=" + every + "\rIHR=072\r");
  Form().Frames.Flush();
  const std::vector<std::string> before = LinesOf(pane);
  ASSERT_EQ(before.size(), 2u);
  pane.setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(pane.Editing());
  Form().Button1.setFocus(Qt::TabFocusReason);
  EXPECT_EQ(LinesOf(pane), before);

  pane.setFocus(Qt::TabFocusReason);
  QTest::keyClick(&pane, Qt::Key_End, Qt::ControlModifier);
  // Typed through an input method: key clicks carry only Latin-1.
  pane.insertPlainText(QString::fromUtf8(" \u00e9\u20ac\u0416\u4e2d"));
  Form().Button1.setFocus(Qt::TabFocusReason);
  EXPECT_EQ(LinesOf(pane), (std::vector<std::string>{before[0], "IHR=072 \xe9\x80??"}));
}

}  // namespace
}  // namespace tamrin::test
