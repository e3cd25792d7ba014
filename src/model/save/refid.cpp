/*
 * Turns a three-byte RefID into a full 32-bit form ID and that into an owner, then searches the
 * change forms by owner or plugin name. ResolveRefID is the centre: it splits off the kind, builds
 * the form ID the way that kind asks, and leaves the owner to OwnerOfFormID, which judges by the
 * top byte. An owner carries a list index, not a name, so it only means something next to the file
 * it was resolved from. Nothing is kept between calls; every answer follows the lists as they
 * stand.
 */
#include "model/save/refid.h"

#include "model/text/vocabulary.h"

#include <cstdio>
#include <string_view>

namespace quillmark {

TRefKind RefKindOf(const TFormID &id)
{
    return static_cast<TRefKind>(id[0] >> 6);
}

uint32_t RefValueOf(const TFormID &id)
{
    // The kind's two bits are masked off first. Bytes 40 01 A2 give kind 1 and value 0x0001A2.
    return (uint32_t{id[0] & 0x3Fu} << 16) | (uint32_t{id[1]} << 8) | id[2];
}

uint32_t FormIDOfEntry(const TFormIDEntry &entry)
{
    // Count serves as the top byte, the one that picks the plugin: FormID bytes 14 00 00 with
    // Count 02 read as 0x02000014.
    return uint32_t{entry.FormID[0]} | (uint32_t{entry.FormID[1]} << 8) |
           (uint32_t{entry.FormID[2]} << 16) | (uint32_t{entry.Count} << 24);
}

TOwner OwnerOfFormID(const TFOSFile &f, uint32_t formID)
{
    const uint32_t top = formID >> 24;
    if (top == 0xFF)
        return {TOwnerKind::Created, 0};
    // Without light plugins 0xFE falls through to the plugin test below, as index 254.
    if (top == 0xFE && f.hasLightPlugins()) {
        // 0xFE00C123 gives index 0x00C, that is light plugin 12; the low 12 bits play no part in
        // ownership.
        const uint32_t index = (formID >> 12) & 0xFFF;
        return {index < f.PluginInfo.LightPlugins.size() ? TOwnerKind::LightPlugin
                                                         : TOwnerKind::MissingLightPlugin,
                index};
    }
    return {top < f.PluginInfo.Plugins.size() ? TOwnerKind::Plugin : TOwnerKind::MissingPlugin,
            top};
}

TResolvedForm ResolveChangeForm(const TFOSFile &f, const TChangeForm &cf)
{
    return ResolveRefID(f,
                        uint32_t{cf.FormID[0]} << 16 | uint32_t{cf.FormID[1]} << 8 | cf.FormID[2]);
}

TResolvedForm ResolveRefID(const TFOSFile &f, uint32_t refID)
{
    // The casts drop whatever lies above the low 24 bits.
    const TFormID id = {uint8_t(refID >> 16), uint8_t(refID >> 8), uint8_t(refID)};
    TResolvedForm r;
    r.Kind = RefKindOf(id);
    r.Value = RefValueOf(id);
    switch (r.Kind) {
    case TRefKind::FormIDArray:
        // Zero is tested first because Value - 1 would wrap around. Form ID 0 then goes on to
        // OwnerOfFormID like any other and counts as plugin 0's.
        if (r.Value == 0) {
            r.FormID = 0;
        } else if (r.Value - 1 < f.FormIDArray.size()) {
            // Values are one-based: value 1 reads entry 0.
            r.FormID = FormIDOfEntry(f.FormIDArray[r.Value - 1]);
        } else {
            // Returns before the owner lookup, which would credit the unset form ID 0 to plugin 0.
            // Index keeps the one-based value.
            r.Owner = {TOwnerKind::MissingFormIDEntry, r.Value};
            return r;
        }
        break;
    case TRefKind::BaseGame:
        // A 22-bit value leaves the top byte 0, so the owner comes out as plugin 0.
        r.FormID = r.Value;
        break;
    case TRefKind::Created:
        // The top byte 0xFF is what makes OwnerOfFormID answer Created: value 0x0001A2 becomes
        // 0xFF0001A2.
        r.FormID = 0xFF000000u | r.Value;
        break;
    case TRefKind::Unknown:
        r.Owner = {TOwnerKind::Unknown, 0};
        return r;
    }
    r.Owner = OwnerOfFormID(f, r.FormID);
    return r;
}

std::string OwnerText(const TFOSFile &f, const TOwner &owner)
{
    // The lists may have changed since the owner was resolved.
    const auto &plugins = f.PluginInfo.Plugins;
    const auto &lights = f.PluginInfo.LightPlugins;
    switch (owner.Kind) {
    case TOwnerKind::Plugin:
        if (owner.Index < plugins.size())
            return WStringToStr(plugins[owner.Index]);
        return "missing plugin " + std::to_string(owner.Index);
    case TOwnerKind::LightPlugin:
        if (owner.Index < lights.size())
            return WStringToStr(lights[owner.Index]);
        return "missing light plugin " + std::to_string(owner.Index);
    case TOwnerKind::Created:
        return "Created in the save";
    case TOwnerKind::MissingPlugin:
        return "missing plugin " + std::to_string(owner.Index);
    case TOwnerKind::MissingLightPlugin:
        return "missing light plugin " + std::to_string(owner.Index);
    case TOwnerKind::MissingFormIDEntry:
        return "missing Form ID array entry " + std::to_string(owner.Index);
    case TOwnerKind::Unknown:
        break;
    }
    return "Unknown";
}

std::optional<TOwner> FindPlugin(const TFOSFile &f, const std::string &name)
{
    // The first match wins, so a name listed twice gives the lower index.
    const auto find = [&name](const std::vector<wstring> &list) -> std::optional<uint32_t> {
        for (size_t i = 0; i < list.size(); ++i) {
            if (WStringToStr(list[i]) == name)
                return static_cast<uint32_t>(i);
        }
        return std::nullopt;
    };
    if (const auto i = find(f.PluginInfo.Plugins))
        return TOwner{TOwnerKind::Plugin, *i};
    // The light list counts only when OwnerOfFormID could also name a light plugin.
    if (f.hasLightPlugins()) {
        if (const auto i = find(f.PluginInfo.LightPlugins))
            return TOwner{TOwnerKind::LightPlugin, *i};
    }
    return std::nullopt;
}

std::optional<std::string> PluginNameIgnoringCase(const TFOSFile &f, const std::string &name)
{
    if (FindPlugin(f, name))
        return std::nullopt;
    const auto lower = [](std::string_view text) {
        std::string out(text);
        for (char &c : out) {
            // Bytes outside A to Z stay as they are, so the result does not depend on the locale.
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    };
    const std::string wanted = lower(name);
    for (const std::vector<wstring> *list : {&f.PluginInfo.Plugins, &f.PluginInfo.LightPlugins}) {
        for (const wstring &plugin : *list) {
            if (lower(plugin.Data()) == wanted)
                return std::string(plugin.Data());
        }
    }
    return std::nullopt;
}

std::string LoadIndexText(const TOwner &owner)
{
    // Starts zeroed, so an owner of another kind yields an empty string.
    char text[16] = {};
    if (owner.Kind == TOwnerKind::Plugin)
        std::snprintf(text, sizeof text, "%02X", owner.Index);
    else if (owner.Kind == TOwnerKind::LightPlugin)
        std::snprintf(text, sizeof text, "FE:%03X", owner.Index);
    return text;
}

std::vector<int32_t> FormsOwnedBy(const TFOSFile &f, const TOwner &owner)
{
    std::vector<int32_t> positions;
    for (size_t i = 0; i < f.ChangeForms.size(); ++i) {
        // Kind and index must both match, so a missing plugin's forms can be listed too.
        if (ResolveChangeForm(f, f.ChangeForms[i]).Owner == owner)
            positions.push_back(static_cast<int32_t>(i));
    }
    return positions;
}

std::vector<int32_t> FormsOfPlugin(const TFOSFile &f, const std::string &name)
{
    // Named once per listing, not once per form.
    const auto named = [&name](const std::vector<wstring> &list) {
        // One flag per list position, so a name held twice marks both indexes.
        std::vector<bool> hits(list.size());
        for (size_t i = 0; i < list.size(); ++i)
            hits[i] = WStringToStr(list[i]) == name;
        return hits;
    };
    const std::vector<bool> plugins = named(f.PluginInfo.Plugins);
    const std::vector<bool> lights = named(f.PluginInfo.LightPlugins);
    std::vector<int32_t> positions;
    for (size_t i = 0; i < f.ChangeForms.size(); ++i) {
        const TOwner owner = ResolveChangeForm(f, f.ChangeForms[i]).Owner;
        // Other kinds of owner get no flag list and are passed over.
        const std::vector<bool> *hits = owner.Kind == TOwnerKind::Plugin        ? &plugins
                                        : owner.Kind == TOwnerKind::LightPlugin ? &lights
                                                                                : nullptr;
        if (hits && owner.Index < hits->size() && (*hits)[owner.Index])
            positions.push_back(static_cast<int32_t>(i));
    }
    return positions;
}

std::string FormIDText(uint32_t formID)
{
    return UInt32ToHex(formID);
}

} // namespace quillmark
