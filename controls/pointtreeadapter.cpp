/*
 * Builds a point tree from a point map: a root, one node per group, and under each group the map
 * entries whose usage flags match the mode key. groupOf chooses each entry's group from its group
 * code, and entries it places nowhere are left out. Groups left without points are deleted, so the
 * tree shows only groups that hold points. Each node carries its entry index (or -1 for the root
 * and groups) and an image index in its data roles. Without a given map, the adapter uses the
 * manager's map or, failing that, a compiled-in one.
 */
#include "pointtreeadapter.h"

#include "ridovaz.h"

#include <QTreeWidget>
#include <array>

namespace {

// The group nodes, in the order they hang under the root.
enum Group {
    Globals,
    Stream1,
    Stream2,
    Stream3,
    Stream4,
    IO,
    Factory,
    Communication,
    InputOutput,
    NonPersistantFactory,
    AlarmsStatus,
    Actions,
    GroupCount,
    NoGroup = -1
};

// Indexed by Group, so this order must follow the enum's order.
constexpr std::array<const char*, GroupCount> kGroupNames = {
    "Globals",       "Stream 1",
    "Stream 2",      "Stream 3",
    "Stream 4",      "IO",
    "Factory",       "Communication",
    "Input/Output",  "Non-Persistant Factory Entries",
    "Alarms/Status", "Actions",
};

// Exact codes are tried first, then ranges on the two halves of the code. For 0x34, high is 3 and
// low is 4, giving Stream1 + 1, Stream 2. For 0x37, low 7 is over 6, so it gives NoGroup. 0x83
// gives Communication, while 0x84 gives NoGroup.
int groupOf(std::uint8_t code)
{
    const int high = code >> 4;
    const int low = code & 0x0F;
    switch (code) {
    case 0x10:
        return Globals;
    case 0x70:
        return Factory;
    case 0x71:
        return NonPersistantFactory;
    case 0x90:
        return InputOutput;
    case 0x00:
    case 0x02:
    case 0x03:
    case 0xA0:
        return AlarmsStatus;
    case 0x01:
        return Actions;
    default:
        break;
    }
    if (high >= 2 && high <= 5 && low <= 6)
        return Stream1 + (high - 2);
    if (high == 6 && low <= 4)
        return IO;
    if (high == 8 && low <= 3)
        return Communication;
    return NoGroup;
}

// The compiled-in map is built on first use and lives until the program ends, so the returned
// reference stays valid.
const RidovazInterface& programMap()
{
    if (const RidovazInterface* map = RidovazManager::Instance()->GetMap())
        return *map;
    static const Ridovaz17041417 compiledIn;
    return compiledIn;
}

}  // namespace

PointTreeAdapter::PointTreeAdapter(QTreeWidget* tree, const QString& modeKey, const QString& rootCaption,
                                   const RidovazInterface* map)
        : tree_(tree), modeKey_(modeKey), rootCaption_(rootCaption), map_(map ? map : &programMap())
{}

QTreeWidgetItem* PointTreeAdapter::AddNode(QTreeWidgetItem* parent, const QString& text, NodeKind kind, int data)
{
    // A null parent makes a top-level item of the tree.
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    node->setText(0, text);
    // A name wider than the tree's room is cut at its end: the tooltip has it whole.
    node->setToolTip(0, text);
    node->setData(0, DataRole, data);
    // Point nodes take image 0 and group nodes image 1, the same in every image role.
    const int image = kind == PointNode ? 0 : 1;
    node->setData(0, ImageRole, image);
    node->setData(0, SelectedImageRole, image);
    node->setData(0, StateImageRole, image);
    return node;
}

QTreeWidgetItem* PointTreeAdapter::AddPointNode(QTreeWidgetItem* parent, int entryIndex)
{
    const auto index = static_cast<std::uint16_t>(entryIndex);
    QString text = QString::fromStdString(map_->GetName(index));
    // An entry without a name is shown by a name made from its point id.
    if (text.isEmpty())
        text = QString::fromStdString(ridovaz::unknownPointName(map_->GetPointId(index)));
    return AddNode(parent, text, PointNode, entryIndex);
}

QTreeWidgetItem* PointTreeAdapter::Fill()
{
    // The tree repaints once after filling, and the earlier update state is restored rather than
    // forced on.
    const bool updates = tree_->updatesEnabled();
    tree_->setUpdatesEnabled(false);

    QTreeWidgetItem* root = AddNode(nullptr, rootCaption_, GroupNode, -1);
    std::array<QTreeWidgetItem*, GroupCount> groups{};
    for (int g = 0; g < GroupCount; ++g)
        groups[static_cast<std::size_t>(g)] = AddNode(root, kGroupNames[static_cast<std::size_t>(g)], GroupNode, -1);
    root->setExpanded(true);

    // A mode key other than the two known ones leaves wanted at 0: no point is added, every group
    // is then deleted, and only the root remains.
    std::uint8_t wanted = 0;
    if (modeKey_ == kModbusMode)
        wanted = ridovaz::kUseModbusTree;
    else if (modeKey_ == kLogMode)
        wanted = ridovaz::kUseLogTree;
    if (wanted) {
        const int count = map_->GetCount();
        for (int i = 0; i < count; ++i) {
            const auto index = static_cast<std::uint16_t>(i);
            if (!(map_->GetUsageFlags(index) & wanted))
                continue;
            const int group = groupOf(map_->GetGroup(index));
            if (group != NoGroup)
                AddPointNode(groups[static_cast<std::size_t>(group)], i);
        }
    }

    // Deleting an item takes it out of its parent, so the root keeps only the groups that hold
    // points, in enum order.
    for (QTreeWidgetItem* group : groups)
        if (group->childCount() == 0)
            delete group;

    tree_->setUpdatesEnabled(updates);
    return root;
}
