#pragma once

// Who owns a change form. Its three-byte form ID is a RefID: the top two bits of the first byte
// say how to read the other 22 bits. Reading one never fails: an index past the end of its list
// is reported as missing, so a damaged or edited save still resolves every form.

#include "model/save/fosfile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillmark {

enum class TRefKind : uint8_t {
    FormIDArray = 0, // an index into the save's Form ID array (0 means form ID 0)
    BaseGame = 1,    // a form of the first plugin, the base game's master
    Created = 2,     // made by the game in this save
    Unknown = 3,
};

// Where a form ID's form comes from.
enum class TOwnerKind : uint8_t {
    Plugin,               // index into the plugin list
    LightPlugin,          // index into the light-plugin list
    Created,              // made in the save (top byte 0xFF)
    MissingPlugin,        // index past the end of the plugin list
    MissingLightPlugin,   // index past the end of the light-plugin list
    MissingFormIDEntry,   // a kind 0 RefID whose index is past the end of the Form ID array
    Unknown,              // a kind 3 RefID
};

struct TOwner
{
    TOwnerKind Kind = TOwnerKind::Unknown;
    uint32_t Index = 0; // of the plugin, light plugin or Form ID array entry

    bool isPlugin() const { return Kind == TOwnerKind::Plugin || Kind == TOwnerKind::LightPlugin; }
    friend bool operator==(const TOwner &, const TOwner &) = default;
};

struct TResolvedForm
{
    TRefKind Kind = TRefKind::Unknown;
    uint32_t Value = 0;  // the RefID's 22 bits
    uint32_t FormID = 0; // the full 32-bit form ID; 0 when it cannot be known
    TOwner Owner;
};

// The RefID's kind and 22-bit value.
TRefKind RefKindOf(const TFormID &id);
uint32_t RefValueOf(const TFormID &id);

// A Form ID array entry read as the 32-bit form ID it holds (its four bytes, little-endian).
uint32_t FormIDOfEntry(const TFormIDEntry &entry);

// The owner of a 32-bit form ID in `f`: top byte 0x00-0xFD a plugin, 0xFE a light plugin
// (bits 12-23 its index; form version 68 and later, before which 0xFE is a plugin index like
// any other), 0xFF created in the save.
TOwner OwnerOfFormID(const TFOSFile &f, uint32_t formID);

// The kind, form ID and owner of change form `cf` of `f`.
TResolvedForm ResolveChangeForm(const TFOSFile &f, const TChangeForm &cf);
// The same for a RefID held as one number, its three bytes big-endian (the script data keeps
// them so); bits above the low 24 are ignored.
TResolvedForm ResolveRefID(const TFOSFile &f, uint32_t refID);

// The owner as text: the plugin's name (8-bit, as stored), "Created in the save",
// "missing plugin 14", "missing light plugin 3", "missing Form ID array entry 9" or "Unknown".
std::string OwnerText(const TFOSFile &f, const TOwner &owner);

// The plugin named `name` (8-bit, as stored; exact bytes): in the plugin list, else the
// light-plugin list. None when neither holds it.
std::optional<TOwner> FindPlugin(const TFOSFile &f, const std::string &name);

// The plugin of `f` whose name differs from `name` only in the case of ASCII letters (plugin
// names are file names, which the game takes in any case): its name as stored, regular
// plugins first. None when no name does, or when `name` is listed exactly as given.
std::optional<std::string> PluginNameIgnoringCase(const TFOSFile &f, const std::string &name);

// Where the game loads a plugin: "0A" (two hex digits) for a plugin, "FE:00C" (three after
// the colon) for a light plugin; empty for any other owner.
std::string LoadIndexText(const TOwner &owner);

// Positions (0-based, ascending) of the change forms `owner` owns.
std::vector<int32_t> FormsOwnedBy(const TFOSFile &f, const TOwner &owner);
// Positions (0-based, ascending) of the change forms owned by a plugin or light plugin named
// `name` (8-bit, exact bytes), wherever the lists hold that name, once or more.
std::vector<int32_t> FormsOfPlugin(const TFOSFile &f, const std::string &name);

// A 32-bit form ID as eight upper-case hex digits, "0001A2B3".
std::string FormIDText(uint32_t formID);

} // namespace quillmark
