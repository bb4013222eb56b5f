/*
 * Builds the About box once, in its constructor: the program's icon at the left across two rows,
 * the name with its version and the notice line stacked beside it, and OK at the right. OK only
 * accepts the dialog.
 */
#include "gui/dialogs/AboutDialog.h"

#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "gui/menus/ToolBarIcons.h"

namespace corvane {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Corvane"));

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    // The icon's side comes from the style's large-icon metric, so the pixmap and the label's
    // fixed size always match.
    const int side = style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, this);
    icon->setPixmap(ApplicationIcon().pixmap(side, side));
    icon->setFixedSize(side, side);

    auto* name =
        new QLabel(QStringLiteral("%1 %2").arg(QStringLiteral("Corvane"), QString::fromLatin1(kVersionText)), this);
    name->setObjectName(QStringLiteral("version"));
    auto* notice = new QLabel(tr("A companion for laser power and energy meters."), this);
    notice->setObjectName(QStringLiteral("notice"));

    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &AboutDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(name, 0, 1);
    layout->addWidget(notice, 1, 1);
    layout->addWidget(ok, 0, 2, Qt::AlignTop);
    // Only the text column stretches, so a wider window widens the texts while the icon and OK
    // keep their size.
    layout->setColumnStretch(1, 1);
}

}  // namespace corvane
