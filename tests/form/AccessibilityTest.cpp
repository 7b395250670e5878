// What the console tells a screen reader, in the window's own process: nothing while none
// listens, and the menus the keyboard opens. ScreenReaderTest.cpp hears the events, where a
// reader's bus is.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <chrono>
#include <string>
#include <vector>

#include "EventLoop.h"
#include "FormFixture.h"
#include "HeardEvents.h"

namespace tamrin::test {
namespace {

class Accessibility : public FormFixture {
 protected:
  Accessibility() { MakeForm(); }
  void Feed(std::string_view bytes) {
    Form().Session().Receive(bytes);
    Form().Frames.Flush();
  }
};

// A frame's cost stays the same without a reader: no event is even made.
TEST_F(Accessibility, TellsNothingWhileNoReaderListens) {
  const HeardEvents heard;
  ASSERT_FALSE(QAccessible::isActive());
  Feed("IHR=067\rHR=071\rSD=043\rHF=731\rRAW=32\r" + std::string(32, 'x'));
  EXPECT_TRUE(HeardEvents::All().empty()) << HeardEvents::All().size() << " events told";
}

// The chart takes no focus (the tab order stays the operator's), so its menu opens from the
// controls without a menu of their own; a report pane keeps its editor's.
TEST_F(Accessibility, MenuKeysOpenTheChartsMenuFromTheWindowsControls) {
  ASSERT_TRUE(ShowActive());
  struct Case {
    QWidget* focus;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  const Case cases[] = {{&Form().Button1, Qt::Key_Menu, Qt::NoModifier},
                        {&Form().CheckBox_Port, Qt::Key_F10, Qt::ShiftModifier},
                        {&Form().Button3, Qt::Key_F10, Qt::ShiftModifier}};
  QMenu& menu = Form().Chart1.Menu();
  for (const Case& c : cases) {
    c.focus->setFocus();
    QTest::keyClick(c.focus, c.key, c.modifiers);
    EXPECT_TRUE(menu.isVisible()) << c.focus->metaObject()->className() << " " << c.key;
    EXPECT_EQ(menu.activeAction(), menu.actions().constFirst());
    menu.close();
  }
  // As X and Windows send it: a menu request of the keyboard's.
  Form().Button2.setFocus();
  QContextMenuEvent request(QContextMenuEvent::Keyboard, {1, 1},
                            Form().Button2.mapToGlobal(QPoint(1, 1)));
  QApplication::sendEvent(&Form().Button2, &request);
  EXPECT_TRUE(menu.isVisible());
  menu.close();

  Form().Memo3.setFocus();
  QTest::keyClick(&Form().Memo3, Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_FALSE(menu.isVisible()) << "the report pane's own menu is the chart's";
  if (QWidget* own = QApplication::activePopupWidget()) own->close();
}

TEST_F(Accessibility, TrendsZoomAndOpenTheirMenuFromTheKeyboard) {
  ASSERT_TRUE(ShowActive());
  Feed("IHR=067\rSD=043\r");
  Form().ShowTrends();
  widgets::TrendsWindow& trends = *Form().Trends();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&trends));
  const std::string span = trends.SpanText().toStdString();
  QTest::keyClick(&trends, Qt::Key_Plus);
  const std::string closer = trends.SpanText().toStdString();
  EXPECT_NE(closer, span) << "+ zooms in";
  QTest::keyClick(&trends, Qt::Key_Minus);
  EXPECT_NE(trends.SpanText().toStdString(), closer) << "- zooms out";
  QTest::keyClick(&trends, Qt::Key_Menu);
  EXPECT_TRUE(trends.Menu().isVisible());
  EXPECT_EQ(trends.Menu().activeAction(), trends.Menu().actions().constFirst());
  trends.Menu().close();
  EXPECT_EQ(trends.StripText(1).toStdString(), "SD 43");
}

}  // namespace
}  // namespace tamrin::test
