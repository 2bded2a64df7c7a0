// Writes the LV2 bundle's description (manifest.ttl, dsp.ttl, ui.ttl and
// presets.ttl) from the parameter and preset tables, so the ports a host reads
// are the module's own.
// Usage: orvalis-lv2-turtle <bundle folder> <module file name>
#include "engine/ParameterTable.h"
#include "engine/PathTransitions.h"
#include "engine/TubePresetTable.h"
#include "lv2/Lv2Ports.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

namespace
{
using namespace orvalis;

// Every URI this tool mints is this one plus a suffix, so the plug-in, its UI, groups, state keys
// and presets share one root. It must stay above bankUri, which is built from it during static
// initialisation, in the order of definition.
const std::string uri = ORVALIS_LV2_URI;
const std::string description = "Gives a stereo signal the 2nd to 5th harmonics of a vacuum-tube stage, in the "
                                "amounts set, at any input level.";

// The shortest decimal that reads back as the same float, always with a point
// ("38.0", "-12.0", "0.001").
std::string number (float value)
{
    // Large enough for any finite float: up to 39 digits before the point, nine after it, the
    // sign, the point and the ending null.
    char text[64] {};
    // Starting at one decimal is what guarantees the point. For 0.001 the tries are "0.0", "0.00"
    // and "0.001", and the third reads back equal and ends the loop. If no try up to nine decimals
    // reads back equal, the nine-decimal text is what remains.
    for (int decimals = 1; decimals < 10; ++decimals)
    {
        std::snprintf (text, sizeof text, "%.*f", decimals, static_cast<double> (value));
        if (std::stof (text) == value)
            break;
    }
    return text;
}

// A preset's port value on the parameter's grid, as a user reads it ("15.0"
// for a warmth of 0.15, where the float product is 15.000001), as long as the
// port gives back exactly the plain value the preset row holds.
std::string presetPortValue (const ParameterInfo& info, float plain)
{
    // The grid's step in port units is a power of ten (0.1, or 1 for a switch).
    const double decimalsOfStep = std::max (
        0.0, -std::floor (std::log10 (double (info.range.interval) * lv2::portScale (info)) + 0.5));
    // Adding 0.5 before the floor rounds the logarithm to the nearest whole number, so an interval
    // stored slightly below a power of ten still counts as that power. A port step of 0.1 gives
    // log10 of -1, hence one decimal and a shift of 10; a step of 1 gives no decimals and a shift
    // of 1.
    const double shift = std::pow (10.0, decimalsOfStep);
    // Worked in double to keep float error out of the product: 0.15 at a scale of 100 and a shift
    // of 10 rounds to 150, and dividing by 10 gives 15.0.
    const double decimal = std::round (static_cast<double> (plain) * lv2::portScale (info) * shift) / shift;
    const auto port = static_cast<float> (decimal);
    // The tidy value is checked by the same conversion that turns a port value back into a plain
    // one. If it comes back different by even one bit, the unrounded port value is written
    // instead, so exactness wins over looks.
    return number (lv2::plainValueOfPort (info, port) == plain ? port : lv2::portValue (info, plain));
}

// Makes a Turtle string literal. Line breaks pass through as they are, so the text must hold none:
// a literal in single double-quotes cannot span lines. UTF-8 text is unharmed, as the bytes of its
// multi-byte characters never equal a quote or a backslash.
std::string quoted (const std::string& text)
{
    std::string out = "\"";
    for (const char c : text)
    {
        // The backslash needs escaping as much as the quote does, or a text ending in one would
        // swallow the closing quote.
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Prefixes hold for one Turtle document only, so each of the four writers puts this block first. A
// short name used in a writer but not declared here would make that whole document unparsable.
const char* prefixes = "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
                       "@prefix bufs:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
                       "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
                       "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
                       "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                       "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
                       "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
                       "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
                       "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                       "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                       "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                       "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                       "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
                       "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                       "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n"
                       "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n\n";

// Named both where the manifest declares the bank and where each preset joins it, so the two
// cannot drift apart.
const std::string bankUri = uri + ":factory-bank";

std::string presetUri (int program) { return uri + lv2::presetSuffix + std::to_string (program + 1); }

// The standard unit of a value, for hosts that print or convert it: the
// percentages in percent, the trim in decibels. The harmonic amounts are
// plain numbers from 0 to 100, as the parameters read; no unit says that.
const char* unitOf (ValueText text)
{
    switch (text)
    {
        case ValueText::percent: return "units:pc";
        case ValueText::decibels: return "units:db";
        case ValueText::hundredths:
        case ValueText::onOff: break;
    }
    // Null tells controlPort to write no unit at all.
    return nullptr;
}

// Returns the inside of one port description, without its brackets, which writeDsp adds. The last
// property must end without a semicolon, so both branches below close the list themselves.
std::string controlPort (int index)
{
    const auto& info = parameterTable[index];
    std::ostringstream port;
    // Default, minimum and maximum are in port units, not the table's plain units, and pass
    // through number() so that each is written as a decimal with a point.
    port << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
         << "\t\tlv2:index " << lv2::portOfParameter (index) << " ;\n"
         << "\t\tlv2:symbol " << quoted (info.id) << " ;\n"
         << "\t\tlv2:name " << quoted (info.name) << " ;\n"
         << "\t\tlv2:default " << number (lv2::portDefault (info)) << " ;\n"
         << "\t\tlv2:minimum " << number (lv2::portMinimum (info)) << " ;\n"
         << "\t\tlv2:maximum " << number (lv2::portMaximum (info)) << " ;\n";
    // A switch gets named points for its two values in place of a step count and a unit.
    if (info.isSwitch())
    {
        port << "\t\tlv2:portProperty lv2:toggled , lv2:integer ;\n"
             << "\t\tlv2:scalePoint [ rdfs:label \"Off\" ; rdf:value 0.0 ] , [ rdfs:label \"On\" ; rdf:value 1.0 ]\n";
    }
    else
    {
        // Counts the values on the grid, both ends included. The added 0.5 makes the cast round
        // instead of truncate: a range of 0 to 1 in steps of 0.001 may divide to 999.99, which
        // still becomes 1000, plus one is 1001.
        const auto steps = static_cast<long> ((info.range.end - info.range.start) / info.range.interval + 0.5f) + 1;
        port << "\t\tpprop:rangeSteps " << steps;
        // The semicolon belongs to the unit: it is written only when another property follows the
        // step count.
        if (const auto* unit = unitOf (info.text))
            port << " ;\n\t\tunits:unit " << unit;
        port << "\n";
    }
    return port.str();
}

// Builds the inside of an audio port in the same bracketless form as controlPort. Channels count
// from 1, and any channel other than 1 is designated right, so this serves stereo pairs only.
std::string audioPort (std::uint32_t index, bool input, int channel)
{
    std::ostringstream port;
    const char* direction = input ? "in" : "out";
    // The group URI has to match, letter for letter, the one writeDsp defines ("input_group_1" or
    // "output_group_1"), or the port would point to a group that nothing describes.
    port << "\t\ta " << (input ? "lv2:InputPort" : "lv2:OutputPort") << " , lv2:AudioPort ;\n"
         << "\t\tlv2:index " << index << " ;\n"
         << "\t\tlv2:symbol \"audio_" << direction << "_" << channel << "\" ;\n"
         << "\t\tlv2:name \"Audio " << (input ? "In" : "Out") << " " << channel << "\" ;\n"
         << "\t\tpg:group <" << uri << ":" << (input ? "input" : "output") << "_group_1> ;\n"
         << "\t\tlv2:designation pg:" << (channel == 1 ? "left" : "right") << "\n";
    return port.str();
}

// Hosts read the manifest first and follow rdfs:seeAlso for the rest, so the file names given here
// must be those main writes. The module name goes between angle brackets as a relative URI,
// without escaping, so it must be valid there as it stands.
void writeManifest (std::ostream& out, const std::string& binary)
{
    out << prefixes;
    out << "<" << uri << ">\n\ta lv2:Plugin ;\n\tlv2:binary <" << binary << "> ;\n\trdfs:seeAlso <dsp.ttl> .\n\n";
    // The window lives in the same module as the plug-in, hence the same binary under a second
    // subject.
    out << "<" << uri << lv2::uiSuffix << ">\n\ta ui:X11UI ;\n\tlv2:binary <" << binary
        << "> ;\n\trdfs:seeAlso <ui.ttl> .\n";
    // The factory presets form one bank, listed in the factory order.
    out << "\n<" << bankUri << ">\n\ta pset:Bank ;\n\tlv2:appliesTo <" << uri
        << "> ;\n\trdfs:label \"Factory Tubes\" .\n";
    // Name and bank stand here so that a host can list the presets without opening presets.ttl,
    // which holds the values.
    for (int program = 0; program < numTubePresets; ++program)
        out << "\n<" << presetUri (program) << ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" << uri << "> ;\n\tpset:bank <"
            << bankUri << "> ;\n\trdfs:label " << quoted (tubePresetTable[(size_t)program].name)
            << " ;\n\trdfs:seeAlso <presets.ttl> .\n";
}

void writeDsp (std::ostream& out)
{
    out << prefixes;
    // The loop word serves as part of the URI and of the symbol; its first letter picks the
    // capitalised class and label.
    for (const auto* group : { "input", "output" })
        out << "<" << uri << ":" << group
            << "_group_1>\n\ta pg:StereoGroup , pg:" << (group[0] == 'i' ? "Input" : "Output")
            << "Group ;\n\tlv2:symbol \"" << group << "_group_1\" ;\n\trdfs:label \""
            << (group[0] == 'i' ? "Input" : "Output") << "\" .\n\n";

    // The keys of the plug-in's state, so a host or validator reading a
    // preset or a saved state finds each defined.
    out << "<" << uri << lv2::programSuffix << ">\n\ta rdf:Property ;\n\trdfs:label \"program\" ;\n"
        << "\trdfs:comment \"The tube preset last chosen, counted from 0 in the factory order.\" ;\n"
        << "\trdfs:range xsd:int .\n\n";
    out << "<" << uri << lv2::formatSuffix << ">\n\ta rdf:Property ;\n\trdfs:label \"state format\" ;\n"
        << "\trdfs:comment \"The format of the state: " << lv2::stateFormat
        << " names the program beside the port values.\" ;\n"
        << "\trdfs:range xsd:int .\n\n";
    out << "<" << uri << lv2::stateSuffix << ">\n\ta rdf:Property ;\n\trdfs:label \"state string\" ;\n"
        << "\trdfs:comment \"The whole parameter block as base64 text, as states of format 1 hold it.\" ;\n"
        << "\trdfs:range xsd:string .\n\n";

    // From here to the end of the port loop runs one single Turtle statement about the plug-in.
    // Every property ends with a semicolon, and only the last port writes the closing full stop.
    out << "<" << uri
        << ">\n"
        // A tube stage colours a signal with harmonics: hosts file that
        // under distortion, as the VST3's subcategory does.
        << "\ta lv2:Plugin , lv2:DistortionPlugin , doap:Project ;\n"
        << "\tdoap:name " << quoted (ORVALIS_PRODUCT_NAME) << " ;\n"
        << "\trdfs:comment " << quoted (description) << " ;\n"
        << "\tdoap:license <" << ORVALIS_LICENSE_URI << "> ;\n"
        << "\tdoap:maintainer [ foaf:name " << quoted (ORVALIS_COMPANY_NAME) << " ] ;\n"
        << "\tlv2:minorVersion " << ORVALIS_LV2_MINOR_VERSION << " ;\n"
        << "\tlv2:microVersion " << ORVALIS_LV2_MICRO_VERSION << " ;\n"
        << "\tlv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options , bufs:boundedBlockLength ;\n"
        << "\topts:supportedOption bufs:maxBlockLength , bufs:nominalBlockLength ;\n"
        << "\tlv2:extensionData state:interface ;\n"
        << "\tui:ui <" << uri << lv2::uiSuffix << "> ;\n"
        << "\tlv2:port [\n";

    // Ports are collected by index and written afterwards in ascending order, so the fill order
    // below does not matter. Every index below numPorts needs a filled slot, since an empty one
    // would come out as a port without type, index or symbol.
    std::string ports[lv2::numPorts];
    ports[lv2::audioIn1] = audioPort (lv2::audioIn1, true, 1);
    ports[lv2::audioIn2] = audioPort (lv2::audioIn2, true, 2);
    ports[lv2::audioOut1] = audioPort (lv2::audioOut1, false, 1);
    ports[lv2::audioOut2] = audioPort (lv2::audioOut2, false, 2);
    for (int i = 0; i < numParameters; ++i)
        ports[lv2::portOfParameter (i)] = controlPort (i);
    // The maximum is the oversampler's delay constant, so the description follows a change of that
    // delay on the next run.
    ports[lv2::latencyPort] = "\t\ta lv2:OutputPort , lv2:ControlPort ;\n"
                              "\t\tlv2:index "
                              + std::to_string (lv2::latencyPort)
                              + " ;\n"
                                "\t\tlv2:symbol \"latency\" ;\n"
                                "\t\tlv2:name \"Latency\" ;\n"
                                "\t\tlv2:designation lv2:latency ;\n"
                                "\t\tlv2:minimum 0 ;\n"
                                "\t\tlv2:maximum "
                              + std::to_string (oversamplerDelaySamples)
                              + " ;\n"
                                "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , pprop:notOnGUI ;\n"
                                "\t\tunits:unit units:frame\n";
    // Describes an input that the host drives and that is not in the parameter table. The symbol
    // doubles as the designation, so it must be a term of the LV2 core vocabulary. Being
    // connectionOptional, the port may be left unconnected by a host.
    const auto designatedSwitch = [] (std::uint32_t index, const char* symbol, const char* name, float defaultValue)
    {
        return "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
               "\t\tlv2:index "
               + std::to_string (index)
               + " ;\n"
                 "\t\tlv2:symbol \""
               + symbol
               + "\" ;\n"
                 "\t\tlv2:name \""
               + name
               + "\" ;\n"
                 "\t\tlv2:designation lv2:"
               + symbol
               + " ;\n"
                 "\t\tlv2:default "
               + number (defaultValue)
               + " ;\n"
                 "\t\tlv2:minimum 0.0 ;\n"
                 "\t\tlv2:maximum 1.0 ;\n"
                 "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI\n";
    };
    ports[lv2::enabledPort] = designatedSwitch (lv2::enabledPort, "enabled", "Enabled", 1.0f);
    ports[lv2::freeWheelingPort] = designatedSwitch (lv2::freeWheelingPort, "freeWheeling", "Free Wheeling", 0.0f);

    // The first bracket was opened by the "lv2:port [" above. Each port but the last closes its
    // own and opens the next; the last closes its own and ends the statement.
    for (std::uint32_t i = 0; i < lv2::numPorts; ++i)
        out << ports[i] << (i + 1 < lv2::numPorts ? "\t] , [\n" : "\t] .\n");
}

// Adds to the UI that the manifest has already given a type and a binary; the shared URI ties the
// two together. A host lacking one of the required features cannot load the window, while the
// optional ones may be absent. Instance access is spelled out in full because the prefix block has
// no short name for it.
void writeUi (std::ostream& out)
{
    out << prefixes;
    out << "<" << uri << lv2::uiSuffix << ">\n"
        << "\tlv2:requiredFeature ui:idleInterface , ui:parent , <http://lv2plug.in/ns/ext/instance-access> ;\n"
        << "\tlv2:optionalFeature ui:resize , ui:touch ;\n"
        << "\tlv2:extensionData ui:idleInterface , ui:resize .\n";
}

// Each preset sets the ports its row gives and names its program, so the
// window shows the tube it chose.
void writePresets (std::ostream& out)
{
    out << prefixes;
    for (int program = 0; program < numTubePresets; ++program)
    {
        const auto& values = tubePresetTable[(size_t)program].values;
        // At least one parameter must be marked setByPresets, or "lv2:port" would be left without
        // an object and the document would not parse.
        out << "<" << presetUri (program) << ">\n\tlv2:port ";
        // The comma depends on whether a port was already written, not on i, because the first
        // parameters of the table may be skipped.
        bool first = true;
        for (int i = 0; i < numParameters; ++i)
        {
            const auto& info = parameterTable[i];
            // A parameter left out here is not mentioned by the preset at all, so the preset gives
            // no value for it.
            if (! info.setByPresets)
                continue;
            out << (first ? "" : " , ") << "[\n\t\tlv2:symbol " << quoted (info.id) << " ;\n\t\tpset:value "
                << presetPortValue (info, plainValue (values, info)) << "\n\t]";
            first = false;
        }
        // The stored program counts from 0, unlike the number in the URI: the preset whose URI
        // ends in 1 stores 0.
        out << " ;\n\tstate:state [\n\t\t<" << uri << lv2::programSuffix << "> \"" << program
            << "\"^^xsd:int\n\t] .\n\n";
    }
}

// True when the whole file reached the disc, its last buffer included.
bool writeFile (const std::string& path, const std::function<void (std::ostream&)>& write)
{
    // A file that cannot be opened leaves the stream in a failed state; the writer's output then
    // goes nowhere and the check at the end reports it.
    std::ofstream file (path, std::ios::trunc);
    write (file);
    // Closing flushes the last buffer, and a full disc may show up only then, so the state is read
    // after this and not before.
    file.close();
    return ! file.fail();
}
} // namespace

// Exits with 0 when all four files were written, 1 when one could not be, and 2 for a wrong number
// of arguments.
int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: orvalis-lv2-turtle <bundle folder> <module file name>\n";
        return 2;
    }
    const std::string bundle = argv[1], binary = argv[2];

    // The chain stops at the first failure and leaves the files already written in place. The
    // bundle folder must exist beforehand, as opening a file does not create its folder.
    const bool written = writeFile (bundle + "/manifest.ttl", [&] (std::ostream& out) { writeManifest (out, binary); })
                         && writeFile (bundle + "/dsp.ttl", writeDsp) && writeFile (bundle + "/ui.ttl", writeUi)
                         && writeFile (bundle + "/presets.ttl", writePresets);
    if (! written)
        std::cerr << "orvalis-lv2-turtle: cannot write into " << bundle << "\n";
    return written ? 0 : 1;
}
