// The trigger table as the program hands it to the hook library: five
// packed entries of 9 bytes, one per trigger id 150..154, 45 bytes in all.
// The program keeps its own table in this layout, so that handing it over
// is a copy of the bytes.
#pragma once

#include <cstdint>

namespace ptrhooks {

constexpr int kFirstTriggerId = 150;
constexpr int kTriggerCount = 5;

#pragma pack(push, 1)
struct TriggerEntry {
  std::uint32_t Name;       // the program's reference to the trigger's name; the library never reads it
  std::uint32_t ShortName;  // likewise for the short name
  std::uint8_t Tool;        // 0: none, 43: the toolbar, else a tool id
};
struct TriggerTable {
  TriggerEntry Entries[kTriggerCount];  // Entries[k] belongs to trigger id 150 + k
};
#pragma pack(pop)

static_assert(sizeof(TriggerEntry) == 9, "a trigger entry is 9 packed bytes");
static_assert(sizeof(TriggerTable) == 45, "the trigger table is 45 packed bytes");

}  // namespace ptrhooks
