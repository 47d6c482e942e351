// The toolbar's tips: a button given one shows it when the mouse rests on
// it; a button without one shows none.
#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QToolTip>

#include "ToolkitTestSupport.h"
#include "toolkit/TesselToolBar.h"

namespace velmora {
namespace {

using testing::Recorder;

TEST(ToolBarTipTest, AButtonShowsItsTipAndAButtonWithoutOneShowsNone) {
  Recorder main;
  main.show();
  auto* bar = new TesselToolBar(&main);
  bar->setGeometry(0, 0, 400, 25);
  bar->AddButton({1004, 2004, QStringLiteral("Find"), false});
  bar->AddButton({1046, 2006, QString(), false});
  bar->SetButtonTip(1046, QStringLiteral("Synchronize with the server"));
  bar->show();
  EXPECT_EQ(bar->ButtonTip(1046), QStringLiteral("Synchronize with the server"));
  EXPECT_EQ(bar->ButtonTip(1004), QString());
  EXPECT_LT(bar->ButtonRect(1046).width(), bar->ButtonRect(1004).width()) << "no room taken by a text";

  const struct Case {
    int button;
    QString shown;
  } cases[] = {{1004, QString()}, {1046, QStringLiteral("Synchronize with the server")}};
  for (const Case& c : cases) {
    const QPoint at = bar->ButtonRect(c.button).center();
    QHelpEvent help(QEvent::ToolTip, at, bar->mapToGlobal(at));
    QCoreApplication::sendEvent(bar, &help);
    EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), c.shown) << c.button;
    QToolTip::hideText();
  }
}

}  // namespace
}  // namespace velmora
