// The one source of a shared precompiled header's library (ZelSharedPch.cmake):
// the library exists to build the header image, which every source of it reads.
