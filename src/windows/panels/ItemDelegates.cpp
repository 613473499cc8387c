/*
 * Gives combo box lists rows painted in per-row colours: a vertical gradient, a slightly darker
 * line on top, and bold text for chosen rows. The closed box is made to follow the colours of its
 * current item. Each install function builds one delegate with a colour callback, a rule for which
 * rows are bold, and a top inset for the text. It then sets that delegate on the combo and hooks
 * the closed box to the current index. Colours are adjusted for a dark or light program palette at
 * paint time, and a selected row takes the highlight colours instead.
 */
#include "windows/panels/ItemDelegates.h"

#include "settings/ListItemColors.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

QColor ToColor(const TRgb& c) {
    return QColor(c.R, c.G, c.B);
}

// Alpha is dropped: only the three channels go into TRgb.
TRgb ToRgb(const QColor& c) {
    return {c.red(), c.green(), c.blue()};
}

// The program's palette, not a widget's: the main window's style sheet changes those.
bool DarkPalette() {
    return IsDark(ToRgb(QGuiApplication::palette().color(QPalette::Base)));
}

class TColoredItemDelegate : public QStyledItemDelegate {
public:
    using TColors = std::function<TItemColors(int row, const QString& text)>;
    // The combo is the parent, so the delegate is deleted with it. textTop is the text area's top
    // inset in pixels.
    TColoredItemDelegate(QComboBox* combo, TColors colors, std::function<bool(int)> bold,
                         int textTop)
        : QStyledItemDelegate(combo), Colors(std::move(colors)), Bold(std::move(bold)),
          TextTop(textTop) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QString text = index.data(Qt::DisplayRole).toString();
        // Colours are asked for on each paint and adjusted to the palette as it is now, so a
        // palette change shows at the next repaint.
        TItemColors colors = ForPalette(Colors(index.row(), text), DarkPalette());
        const bool selected = option.state & QStyle::State_Selected;
        // A selected row takes both colours from the option's palette, replacing the row's own
        // pair.
        if (selected)
            colors = {ToRgb(option.palette.color(QPalette::Highlight)),
                      ToRgb(option.palette.color(QPalette::HighlightedText))};
        // An unselected row runs from a lighter tint at the top to its own background at the
        // bottom. A selected row runs from the highlight down to a darker shade of it.
        QLinearGradient gradient(option.rect.topLeft(), option.rect.bottomLeft());
        gradient.setColorAt(0,
                            ToColor(selected ? colors.Background : Lighter(colors.Background, 4)));
        gradient.setColorAt(1,
                            ToColor(selected ? Darker(colors.Background, 15) : colors.Background));
        // Saving the painter state keeps this row's pen and font from reaching the items painted
        // after it.
        p->save();
        p->fillRect(option.rect, gradient);
        p->setPen(ToColor(Darker(colors.Background, 6)));
        p->drawLine(option.rect.topLeft(), option.rect.topRight());
        QFont font = option.font;
        font.setBold(Bold(index.row()));
        p->setFont(font);
        p->setPen(ToColor(colors.Text));
        // The text keeps 4 px from the left edge, 2 px from the right, and TextTop from the top.
        const QRect area = option.rect.adjusted(4, TextTop, -2, 0);
        const bool multiLine = text.contains(u'\r') || text.contains(u'\n');
        QString shown = text;
        // CR LF becomes one LF so a break is not drawn twice, and each tab becomes four spaces.
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .replace(u'\t', QStringLiteral("    "));
        // Multi-line text is wrapped and set at the top. A single line is centred vertically.
        p->drawText(area,
                    multiLine ? int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap)
                              : int(Qt::AlignLeft | Qt::AlignVCenter),
                    shown);
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QString text = index.data(Qt::DisplayRole).toString();
        // Only '\n' is counted: "a\r\nb" gives 2 lines, so at least two font heights plus 6 px,
        // unless the base hint is taller.
        const int lines = int(text.count(u'\n')) + 1;
        size.setHeight(std::max(size.height(), option.fontMetrics.height() * lines + 6));
        return size;
    }

    // Read by FollowCurrentItem as well as by paint, so the closed box and the list use one colour
    // source.
    TColors Colors;
    std::function<bool(int)> Bold;
    int TextTop;
};

// The closed box takes the colours of its current item. A style sheet, not the palette: the
// main window's style sheet reaches the list too, and then palettes are not drawn.
void FollowCurrentItem(QComboBox* combo, const TColoredItemDelegate* delegate) {
    const auto paint = [combo, delegate](int row) {
        // A row below 0 means no current item, as in an empty combo. The style sheet is cleared
        // and the box's normal look returns.
        if (row < 0) {
            combo->setStyleSheet(QString());
            return;
        }
        const TItemColors colors =
            ForPalette(delegate->Colors(row, combo->itemText(row)), DarkPalette());
        combo->setStyleSheet(
            QStringLiteral("QComboBox { background: %1; color: %2; }")
                .arg(ToColor(colors.Background).name(), ToColor(colors.Text).name()));
    };
    // The combo is the connection's context, so the connection ends with the combo that owns the
    // delegate.
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, paint);
    // Run once now so the item already current is coloured before any change.
    paint(combo->currentIndex());
}

} // namespace

void InstallResolutionDelegate(QComboBox* combo) {
    // Colours come from each item's text and row. Rows 0 and 1 are bold, and the text has no top
    // inset.
    auto* delegate = new TColoredItemDelegate(
        combo, [](int row, const QString& text) { return ResolutionItemColors(text, row); },
        [](int row) { return row <= 1; }, 0);
    combo->setItemDelegate(delegate);
    FollowCurrentItem(combo, delegate);
}

void InstallProfileDelegate(QComboBox* combo,
                            std::function<const TProfileInfo*(int item)> profileAt) {
    // Colours come from the profile at each row; the item text is not used. Only row 1 is bold,
    // and the text sits 2 px lower.
    auto* delegate = new TColoredItemDelegate(
        combo, [profileAt](int row, const QString&) { return ProfileItemColors(profileAt(row)); },
        [](int row) { return row == 1; }, 2);
    combo->setItemDelegate(delegate);
    FollowCurrentItem(combo, delegate);
}
