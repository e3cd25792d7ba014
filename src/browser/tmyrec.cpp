#include "browser/tmyrec.h"

#include "model/vocabulary.h"

#include <QFileInfo>

#include <vector>

namespace quillmark {

namespace {

QString Ascii(const std::string &s)
{
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

QString Num(qint64 n)
{
    return QString::number(n);
}

template <typename T>
bool InRange(const std::vector<T> &v, int pos)
{
    return pos >= 0 && size_t(pos) < v.size();
}

int PluginInfoChildren(const TFOSFile &f)
{
    return f.hasLightPlugins() ? 3 : 2;
}

std::vector<wstring> *PluginList(TFOSFile &f, int listPos)
{
    if (listPos == 1)
        return &f.PluginInfo.Plugins;
    if (listPos == 2 && f.hasLightPlugins())
        return &f.PluginInfo.LightPlugins;
    return nullptr;
}

} // namespace

std::vector<TGlobalData> *GlobalDataList(TFOSFile &f, int section)
{
    switch (section) {
    case secGlobalData1:
        return &f.GlobalDataTable1;
    case secGlobalData2:
        return &f.GlobalDataTable2;
    case secGlobalData3:
        return &f.GlobalDataTable3;
    default:
        return nullptr;
    }
}

TNodePath TNodePath::of(std::initializer_list<int> positions)
{
    TNodePath p;
    for (int pos : positions)
        p = p.child(pos);
    return p;
}

TNodePath TNodePath::child(int position) const
{
    TNodePath p = *this;
    if (level < 3)
        p.pos[level] = position;
    p.level = level + 1;
    return p;
}

TNodePath TNodePath::parent() const
{
    TNodePath p = *this;
    if (level > 0) {
        p.pos[level - 1] = 0;
        --p.level;
    }
    return p;
}

void SetNodeData(TMyRec &rec, const QString &caption, TNodeKind kind, TNodeData data,
                 int32_t size, int32_t unpackedSize)
{
    rec.Caption = caption;
    rec.Kind = kind;
    rec.Data = data;
    rec.Size = size;
    rec.UnpackedSize = unpackedSize;
}

TMyRec InitLevel1Node(TFOSFile &f, int pos)
{
    TMyRec r;
    switch (pos) {
    case 0:
        SetNodeData(r, "Magic: " + Ascii(MagicToStr(f.Magic)), nkReadOnly, {}, 0);
        break;
    case 1:
        SetNodeData(r, "Header size: ", nkCalculated, &f.HeaderSize, 4);
        break;
    case 2:
        SetNodeData(r, "Header", nkLabel, {}, 0);
        break;
    case 3:
        SetNodeData(r, "Screenshot data", nkScreenshot, &f.Screenshot,
                    int32_t(f.Screenshot.size()));
        break;
    case 4:
        SetNodeData(r, "Form version: ", nkInteger, &f.FormVersion, 1);
        break;
    case 5:
        SetNodeData(r, "Program version: ", nkString, &f.ProgramVersion, 0);
        break;
    case 6:
        SetNodeData(r, "Plugin info size: ", nkCalculated, &f.PluginInfoSize, 4);
        break;
    case 7:
        SetNodeData(r, "Plugin info", nkLabel, {}, 0);
        break;
    case 8:
        SetNodeData(r, "File location table", nkLabel, {}, 0);
        break;
    case 9:
        SetNodeData(r, "Global data table 1", nkLabel, {}, 0);
        break;
    case 10:
        SetNodeData(r, "Global data table 2", nkLabel, {}, 0);
        break;
    case 11:
        SetNodeData(r, "Change forms", nkLabel, {}, 0);
        break;
    case 12:
        SetNodeData(r, "Global data table 3", nkLabel, {}, 0);
        break;
    case 13:
        SetNodeData(r, "Form ID array count: ", nkCalculated, &f.FormIDArrayCount, 4);
        break;
    case 14:
        SetNodeData(r, "Form ID array", nkLabel, {}, 0);
        break;
    case 15:
        SetNodeData(r, "Visited Worldspace Array Count: ", nkCalculated,
                    &f.VisitedWorldspaceCount, 4);
        break;
    case 16:
        SetNodeData(r, "Visited Worldspace Array", nkLabel, {}, 0);
        break;
    case 17:
        SetNodeData(r, "Unknown 3 table size: ", nkCalculated, &f.Unknown3TableSize, 4);
        break;
    case 18:
        SetNodeData(r, "Unknown 3 table", nkLabel, {}, 0);
        break;
    default:
        break;
    }
    return r;
}

namespace {

TMyRec HeaderField(TFOSFile &f, int pos)
{
    THeaderF &h = f.Header;
    TMyRec r;
    switch (pos) {
    case 0:
        SetNodeData(r, "Version: ", nkInteger, &h.Version, 4);
        break;
    case 1:
        SetNodeData(r, "Save number: ", nkInteger, &h.SaveNumber, 4);
        break;
    case 2:
        SetNodeData(r, "Player name: ", nkString, &h.PlayerName, 0);
        break;
    case 3:
        SetNodeData(r, "Player level: ", nkInteger, &h.PlayerLevel, 4);
        break;
    case 4:
        SetNodeData(r, "Player location: ", nkString, &h.PlayerLocation, 0);
        break;
    case 5:
        SetNodeData(r, "Game date: ", nkString, &h.GameDate, 0);
        break;
    case 6:
        SetNodeData(r, "Player race editor ID: ", nkString, &h.PlayerRaceEditorID, 0);
        break;
    case 7:
        SetNodeData(r, "Player sex: ", nkInteger, &h.PlayerSex, 2);
        break;
    case 8:
        SetNodeData(r, "Player current experience: ", nkFloat, &h.PlayerCurrentExperience, 4);
        break;
    case 9:
        SetNodeData(r, "Player level up experience: ", nkFloat, &h.PlayerLevelUpExperience, 4);
        break;
    case 10:
        SetNodeData(r, "File time: " + QString::fromLocal8Bit(FileTimeToStr(h.FileTime)),
                    nkReadOnly, {}, 0);
        break;
    case 11:
        SetNodeData(r, "Shot width: ", nkReadOnly, &h.ShotWidth, 4);
        break;
    case 12:
        SetNodeData(r, "Shot height: ", nkReadOnly, &h.ShotHeight, 4);
        break;
    default:
        break;
    }
    return r;
}

TMyRec FileLocationWord(TFOSFile &f, int pos)
{
    static const char *const kCaptions[10] = {
        "Form ID array offest: ",      "Unknown table 3 offset: ",
        "Global data table 1 offset: ", "Global data table 2 offset: ",
        "Change forms offset: ",        "Global data table 3 offset: ",
        "Global data table 1 count: ",  "Global data table 2 count: ",
        "Global data table 3 count: ",  "Change form count: ",
    };
    TFileLocationTable &t = f.FileLocationTable;
    uint32_t *const words[10] = {
        &t.FormIDArrayCountOffset, &t.Unknown3TableOffset,   &t.GlobalDataTable1Offset,
        &t.GlobalDataTable2Offset, &t.ChangeFormsOffset,     &t.GlobalDataTable3Offset,
        &t.GlobalDataTable1Count,  &t.GlobalDataTable2Count, &t.GlobalDataTable3Count,
        &t.ChangeFormCount,
    };
    TMyRec r;
    if (pos >= 0 && pos < 10)
        SetNodeData(r, kCaptions[pos], nkCalculated, words[pos], 4);
    else if (pos == 10)
        SetNodeData(r, "Unused", nkLabel, {}, 0);
    return r;
}

} // namespace

TMyRec InitLevel2Node(TFOSFile &f, int parentPos, int pos)
{
    TMyRec r;
    switch (parentPos) {
    case secHeader:
        return HeaderField(f, pos);
    case secPluginInfo:
        if (pos == 0)
            SetNodeData(r, "Plugin count: ", nkCalculated, &f.PluginInfo.Count, 1);
        else if (pos == 1)
            SetNodeData(r, "plugins", nkLabel, {}, 0);
        else if (pos == 2 && f.hasLightPlugins())
            SetNodeData(r, "light plugins", nkLabel, {}, 0);
        break;
    case secFileLocationTable:
        return FileLocationWord(f, pos);
    case secGlobalData1:
    case secGlobalData2:
    case secGlobalData3: {
        std::vector<TGlobalData> &list = *GlobalDataList(f, parentPos);
        if (InRange(list, pos)) {
            TGlobalData &e = list[size_t(pos)];
            SetNodeData(r, Num(pos + 1) + " " + Ascii(GlobalDataTypeName(e.Type)), nkEntry, &e,
                        0);
        }
        break;
    }
    case secChangeForms:
        if (InRange(f.ChangeForms, pos)) {
            TChangeForm &cf = f.ChangeForms[size_t(pos)];
            SetNodeData(r,
                        Num(pos + 1) + " [" + Ascii(FormIDToStr(cf.FormID)) + "] " +
                            Ascii(ChangeFormTypeName(cf.Type).substr(0, 4)),
                        nkEntry, &cf, 0);
        }
        break;
    case secFormIDArray:
        if (InRange(f.FormIDArray, pos)) {
            TFormIDEntry &e = f.FormIDArray[size_t(pos)];
            SetNodeData(r, Num(pos) + " [" + Ascii(FormIDToStr(e.FormID)) + "] ", nkEntry, &e, 0);
        }
        break;
    case secVisitedWorldspaces:
        if (InRange(f.VisitedWorldspaces, pos))
            SetNodeData(r, Num(pos) + " ", nkHexInteger, &f.VisitedWorldspaces[size_t(pos)], 4);
        break;
    case secUnknown3:
        if (pos == 0)
            SetNodeData(r, "Count: ", nkCalculated, &f.Unknown3Table.Count, 4);
        else if (pos == 1)
            SetNodeData(r, "unknown", nkLabel, {}, 0);
        break;
    default:
        break;
    }
    return r;
}

TMyRec InitLevel3Node(TFOSFile &f, int grandparentPos, int parentPos, int pos)
{
    TMyRec r;
    switch (grandparentPos) {
    case secPluginInfo:
        if (std::vector<wstring> *list = PluginList(f, parentPos); list && InRange(*list, pos))
            SetNodeData(r, Num(pos) + " - ", nkString, &(*list)[size_t(pos)], 0);
        break;
    case secFileLocationTable:
        if (parentPos == 10 && pos >= 0 && pos < int(f.FileLocationTable.Unused.size()))
            SetNodeData(r, Num(pos + 1) + " ", nkInteger,
                        &f.FileLocationTable.Unused[size_t(pos)], 4);
        break;
    case secGlobalData1:
    case secGlobalData2:
    case secGlobalData3: {
        std::vector<TGlobalData> &list = *GlobalDataList(f, grandparentPos);
        if (!InRange(list, parentPos))
            break;
        TGlobalData &e = list[size_t(parentPos)];
        if (pos == gdType)
            SetNodeData(r,
                        "Type: " + Num(e.Type) + " [" + Ascii(GlobalDataTypeName(e.Type)) + "]",
                        nkLabel, {}, 0);
        else if (pos == gdLength)
            SetNodeData(r, "Length: ", nkCalculated, &e.Length, 4);
        else if (pos == gdData)
            SetNodeData(r, "Data", nkRawData, &e.Data, int32_t(e.Data.size()));
        break;
    }
    case secChangeForms: {
        if (!InRange(f.ChangeForms, parentPos))
            break;
        TChangeForm &cf = f.ChangeForms[size_t(parentPos)];
        switch (pos) {
        case cfFormID:
            SetNodeData(r, "Form ID: " + Ascii(FormIDToStr(cf.FormID)), nkLabel, {}, 0);
            break;
        case cfChangeFlags:
            SetNodeData(r, "Change flags: ", nkFlags, &cf.ChangeFlags, 4);
            break;
        case cfType:
            SetNodeData(r,
                        "Type: " + Num(cf.Type) + " [" + Ascii(ChangeFormTypeName(cf.Type)) + "]",
                        nkLabel, {}, 0);
            break;
        case cfVersion:
            SetNodeData(r, "Version: ", nkInteger, &cf.Version, 1);
            break;
        case cfLength1:
            SetNodeData(r, "Length 1: ", nkCalculated, &cf.Length1, 4);
            break;
        case cfLength2:
            SetNodeData(r, "Length 2: ", nkCalculated, &cf.Length2, 4);
            break;
        case cfData:
            SetNodeData(r, "Data", nkFormData, &cf.Data, int32_t(cf.Data.size()),
                        int32_t(cf.Length2));
            break;
        default:
            break;
        }
        break;
    }
    case secFormIDArray:
        if (!InRange(f.FormIDArray, parentPos))
            break;
        if (pos == 0)
            SetNodeData(r, "Form ID: " + Ascii(FormIDToStr(f.FormIDArray[size_t(parentPos)].FormID)),
                        nkLabel, {}, 0);
        else if (pos == 1)
            SetNodeData(r, "Count: ", nkInteger, &f.FormIDArray[size_t(parentPos)].Count, 1);
        break;
    case secUnknown3:
        if (parentPos == 1 && InRange(f.Unknown3Table.Entries, pos))
            SetNodeData(r, Num(pos) + " - ", nkString, &f.Unknown3Table.Entries[size_t(pos)], 0);
        break;
    default:
        break;
    }
    return r;
}

TMyRec InitNode(TFOSFile &f, const QString &fileName, const TNodePath &path)
{
    switch (path.level) {
    case 0: {
        TMyRec r;
        if (!fileName.isEmpty())
            r.Caption = QFileInfo(fileName).fileName();
        return r;
    }
    case 1:
        return InitLevel1Node(f, path.pos[0]);
    case 2:
        return InitLevel2Node(f, path.pos[0], path.pos[1]);
    case 3:
        return InitLevel3Node(f, path.pos[0], path.pos[1], path.pos[2]);
    default:
        return {};
    }
}

int ChildCount(const TFOSFile &f, const TNodePath &path)
{
    switch (path.level) {
    case 0:
        return kSectionCount;
    case 1:
        switch (path.pos[0]) {
        case secHeader:
            return 13;
        case secPluginInfo:
            return PluginInfoChildren(f);
        case secFileLocationTable:
            return 11;
        case secGlobalData1:
            return int(f.GlobalDataTable1.size());
        case secGlobalData2:
            return int(f.GlobalDataTable2.size());
        case secChangeForms:
            return int(f.ChangeForms.size());
        case secGlobalData3:
            return int(f.GlobalDataTable3.size());
        case secFormIDArray:
            return int(f.FormIDArray.size());
        case secVisitedWorldspaces:
            return int(f.VisitedWorldspaces.size());
        case secUnknown3:
            return 2;
        default:
            return 0;
        }
    case 2:
        switch (path.pos[0]) {
        case secPluginInfo:
            if (path.pos[1] == 1)
                return int(f.PluginInfo.Plugins.size());
            if (path.pos[1] == 2 && f.hasLightPlugins())
                return int(f.PluginInfo.LightPlugins.size());
            return 0;
        case secFileLocationTable:
            return path.pos[1] == 10 ? int(f.FileLocationTable.Unused.size()) : 0;
        case secGlobalData1:
        case secGlobalData2:
        case secGlobalData3:
            return kGlobalDataChildren;
        case secChangeForms:
            return kChangeFormChildren;
        case secFormIDArray:
            return 2;
        case secUnknown3:
            return path.pos[1] == 1 ? int(f.Unknown3Table.Entries.size()) : 0;
        default:
            return 0;
        }
    default:
        return 0;
    }
}

bool NodeExists(const TFOSFile &f, const TNodePath &path)
{
    if (path.level < 0 || path.level > 3)
        return false;
    TNodePath p = TNodePath::root();
    for (int i = 0; i < path.level; ++i) {
        if (path.pos[size_t(i)] < 0 || path.pos[size_t(i)] >= ChildCount(f, p))
            return false;
        p = p.child(path.pos[size_t(i)]);
    }
    return true;
}

} // namespace quillmark
