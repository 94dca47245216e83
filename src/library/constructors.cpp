// What every exported constructor ordinal is bound to. Code built in the MSVC ABI uses the value a constructor
// leaves in EAX as the object (after `new`, for temporaries, in a derived class's constructor), but GCC's
// constructors return nothing. Each ordinal therefore runs the constructor in place and hands the object back;
// the constructors themselves stay what the library's own code calls. The module definition binds each
// constructor's import-library name to one of these (`_ZN...C1E... = kx_construct_<ordinal>`), so mingw hosts
// still link by the C++ name, and the derive library's base-object names reach the same bodies.
#include "core/symbol_alias.h"
#include "kalvex2/base.h"

// The constructor is named by its symbol rather than called through a new-expression: several exported classes
// are abstract, and only a symbol reaches their constructors from outside a derived class.
#define KX_CONSTRUCTOR_RETURNS_OBJECT(ordinal, mangled)                                                     \
    extern "C" void KX_THISCALL kx_constructor_##ordinal(void* self) asm(KX_ASM_NAME(mangled));           \
    extern "C" void* KX_THISCALL kx_construct_##ordinal(void* self)                                        \
    {                                                                                                       \
        kx_constructor_##ordinal(self);                                                                     \
        return self;                                                                                        \
    }

// The same for a constructor with one word of arguments (a copy constructor's source, a pointer).
#define KX_CONSTRUCTOR_1_RETURNS_OBJECT(ordinal, mangled)                                                   \
    extern "C" void KX_THISCALL kx_constructor_##ordinal(void* self, const void* argument)                 \
        asm(KX_ASM_NAME(mangled));                                                                          \
    extern "C" void* KX_THISCALL kx_construct_##ordinal(void* self, const void* argument)                  \
    {                                                                                                       \
        kx_constructor_##ordinal(self, argument);                                                           \
        return self;                                                                                        \
    }

// The same for a constructor with two words of arguments.
#define KX_CONSTRUCTOR_2_RETURNS_OBJECT(ordinal, mangled)                                                   \
    extern "C" void KX_THISCALL kx_constructor_##ordinal(void* self, const void* first, const void* second) \
        asm(KX_ASM_NAME(mangled));                                                                          \
    extern "C" void* KX_THISCALL kx_construct_##ordinal(void* self, const void* first, const void* second)  \
    {                                                                                                       \
        kx_constructor_##ordinal(self, first, second);                                                      \
        return self;                                                                                        \
    }

KX_CONSTRUCTOR_RETURNS_OBJECT(264, _ZN7cCanvasC1Ev)
KX_CONSTRUCTOR_1_RETURNS_OBJECT(308, _ZN7cCanvasC1ERKS_)

KX_CONSTRUCTOR_1_RETURNS_OBJECT(244, _ZN13cFileInStreamC1ERKS_)
KX_CONSTRUCTOR_RETURNS_OBJECT(245, _ZN13cFileInStreamC1Ev)
KX_CONSTRUCTOR_1_RETURNS_OBJECT(246, _ZN9cInStreamC1ERKS_)
KX_CONSTRUCTOR_RETURNS_OBJECT(247, _ZN9cInStreamC1Ev)
KX_CONSTRUCTOR_1_RETURNS_OBJECT(248, _ZN12cMemInStreamC1ERKS_)
KX_CONSTRUCTOR_RETURNS_OBJECT(249, _ZN12cMemInStreamC1Ev)
KX_CONSTRUCTOR_1_RETURNS_OBJECT(250, _ZN10cOutStreamC1ERKS_)
KX_CONSTRUCTOR_RETURNS_OBJECT(251, _ZN10cOutStreamC1Ev)
KX_CONSTRUCTOR_1_RETURNS_OBJECT(252, _ZN13cMemOutStreamC1ERKS_)
KX_CONSTRUCTOR_RETURNS_OBJECT(253, _ZN13cMemOutStreamC1Ev)
KX_CONSTRUCTOR_1_RETURNS_OBJECT(783, _ZN14cFileOutStreamC1ERKS_)
KX_CONSTRUCTOR_RETURNS_OBJECT(784, _ZN14cFileOutStreamC1Ev)

KX_CONSTRUCTOR_RETURNS_OBJECT(228, _ZN10cItemArrayC1Ev)
KX_CONSTRUCTOR_RETURNS_OBJECT(254, _ZN9cPtrArrayC1Ev)
KX_CONSTRUCTOR_RETURNS_OBJECT(255, _ZN9cSlotListC1Ev)

KX_CONSTRUCTOR_RETURNS_OBJECT(237, _ZN12cImageFilterC1Ev)
KX_CONSTRUCTOR_1_RETURNS_OBJECT(238, _ZN12cImageFilterC1ERKS_)
KX_CONSTRUCTOR_RETURNS_OBJECT(240, _ZN16cPluginFilterSetC1Ev)
KX_CONSTRUCTOR_1_RETURNS_OBJECT(239, _ZN16cPluginFilterSetC1ERKS_)
KX_CONSTRUCTOR_RETURNS_OBJECT(243, _ZN15cImageFilterSetC1Ev)
KX_CONSTRUCTOR_1_RETURNS_OBJECT(242, _ZN15cImageFilterSetC1ERKS_)
KX_CONSTRUCTOR_1_RETURNS_OBJECT(241, _ZN10cImageFileC1EP15cImageFilterSet)

KX_CONSTRUCTOR_RETURNS_OBJECT(259, _ZN12cSoundReaderC1Ev)
KX_CONSTRUCTOR_1_RETURNS_OBJECT(258, _ZN12cSoundReaderC1ERKS_)
KX_CONSTRUCTOR_RETURNS_OBJECT(261, _ZN15cSoundFilterSetC1Ev)
KX_CONSTRUCTOR_1_RETURNS_OBJECT(260, _ZN15cSoundFilterSetC1ERKS_)
KX_CONSTRUCTOR_2_RETURNS_OBJECT(263, _ZN12cSoundPlayerC1EP12cSoundDeviceP6HWND__)
KX_CONSTRUCTOR_1_RETURNS_OBJECT(262, _ZN12cSoundPlayerC1ERKS_)
KX_CONSTRUCTOR_1_RETURNS_OBJECT(256, _ZN11cSoundVoiceC1EP12cSoundPlayer)
KX_CONSTRUCTOR_1_RETURNS_OBJECT(257, _ZN11cSoundVoiceC1ERKS_)
