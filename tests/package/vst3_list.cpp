// Lists the VST3 plug-ins in a folder as a host's scan finds them: every
// <name>.vst3 bundle's module for this machine is loaded, entered and asked
// for its factory's vendor and classes. It links nothing but the C and C++
// runtime, so it runs in a root that has only what the package brought in.
//   orvalis_vst3_list FOLDER
#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>
#include <sys/utsname.h>

#include <filesystem>
#include <iostream>
#include <string>

namespace
{
using ModuleEntry = bool (*) (void*);
using ModuleExit = bool (*)();
using GetPluginFactory = Steinberg::IPluginFactory* (*)();

// The bundle's folder for this machine's modules, as the VST3 layout names it.
std::string architectureFolder()
{
    utsname machine {};
    ::uname (&machine);
    return std::string (machine.machine) + "-linux";
}

bool listBundle (const std::filesystem::path& bundle)
{
    const auto module = bundle / "Contents" / architectureFolder() / (bundle.stem().string() + ".so");
    std::cout << "bundle " << bundle.string() << "\n";

    void* handle = ::dlopen (module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        std::cout << "  cannot load " << module.string() << ": " << ::dlerror() << "\n";
        return false;
    }

    const auto enter = reinterpret_cast<ModuleEntry> (::dlsym (handle, "ModuleEntry"));
    const auto leave = reinterpret_cast<ModuleExit> (::dlsym (handle, "ModuleExit"));
    const auto getFactory = reinterpret_cast<GetPluginFactory> (::dlsym (handle, "GetPluginFactory"));
    if (enter == nullptr || leave == nullptr || getFactory == nullptr || ! enter (handle))
    {
        std::cout << "  the module has no VST3 entry points, or refused ModuleEntry\n";
        ::dlclose (handle);
        return false;
    }

    bool listed = false;
    if (auto* factory = getFactory())
    {
        Steinberg::PFactoryInfo info {};
        if (factory->getFactoryInfo (&info) == Steinberg::kResultOk)
            std::cout << "  vendor \"" << info.vendor << "\"\n";

        for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
        {
            Steinberg::PClassInfo classInfo {};
            if (factory->getClassInfo (i, &classInfo) == Steinberg::kResultOk)
                std::cout << "  class \"" << classInfo.name << "\" category \"" << classInfo.category << "\"\n";
        }
        listed = factory->countClasses() > 0;
        factory->release();
    }
    else
    {
        std::cout << "  the module gives no factory\n";
    }

    leave();
    ::dlclose (handle);
    return listed;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: orvalis_vst3_list FOLDER\n";
        return 2;
    }

    int bundles = 0;
    bool allListed = true;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator (argv[1], error))
    {
        if (entry.is_directory() && entry.path().extension() == ".vst3")
        {
            ++bundles;
            allListed = listBundle (entry.path()) && allListed;
        }
    }

    if (error)
    {
        std::cerr << "cannot read " << argv[1] << ": " << error.message() << "\n";
        return 1;
    }
    std::cout << bundles << " bundle(s) in " << argv[1] << "\n";
    return bundles > 0 && allListed ? 0 : 1;
}
