BUILD ?= build
JOBS ?= 2
FUZZ_BUILD ?= build-fuzz
WINDOWS_BUILD ?= build-windows
WINDOWS_DEPS ?= build-windows-deps

.PHONY: deps configure build run test install bench clean fuzz-smoke readback check-all
.PHONY: windows-deps windows-configure windows windows-test

deps:
	@tools/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

run: build
	@tools/run-program $(BUILD)

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

install: build
	@cmake --install $(BUILD)

bench: build
	@tools/run-benchmarks $(BUILD)

clean:
	@rm -rf $(BUILD)

# Converted workbooks read back by openpyxl and LibreOffice (tests/readback).
readback: build
	@tests/readback/run-readback $(BUILD)

# libFuzzer targets (clang, sanitizers) in their own build folder, each run over its seeds.
fuzz-smoke: deps
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja --no-warn-unused-cli -DCMAKE_C_COMPILER=clang \
		-DCMAKE_CXX_COMPILER=clang++ -DBRINDLEMARK_FUZZ=ON -DBRINDLEMARK_GUI=OFF \
		-DBRINDLEMARK_LIBREOFFICE=OFF -DBRINDLEMARK_TESTS=OFF -DBRINDLEMARK_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j$(JOBS)
	@fuzz/run-smoke $(FUZZ_BUILD)

# The Windows build: the core, the built-in engines and brindlemark-convert.exe, cross-built
# with mingw-w64 against libraries built once from Debian's sources (tools/windows-deps),
# and run under Wine in a prefix of the build's own.
WINE_RUN = tools/wine-run $(WINDOWS_DEPS) $(WINDOWS_BUILD)/wine-prefix

windows-deps:
	@tools/windows-deps $(WINDOWS_DEPS)

windows-configure: windows-deps
	@cmake -S . -B $(WINDOWS_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
		-DBRINDLEMARK_WINDOWS_DEPS=$(abspath $(WINDOWS_DEPS)) -DBRINDLEMARK_GUI=OFF \
		-DBRINDLEMARK_LIBREOFFICE=OFF -DBRINDLEMARK_BENCH=OFF >/dev/null

# A zip with brindlemark-convert.exe, the DLLs it needs, the README and the licence notices,
# checked to run on its own.
windows: windows-configure
	@cmake --build $(WINDOWS_BUILD) -j$(JOBS) --target brindlemark-convert
	@zip=$$(tools/windows-package $(WINDOWS_BUILD) $(WINDOWS_DEPS)) && $(WINE_RUN) --start && \
		tools/windows-package-check $$zip $(WINDOWS_BUILD)/wine-prefix; status=$$?; \
		$(WINE_RUN) --stop; exit $$status

# The tests of the core, the engines and the command line as Windows programs under Wine.
# (Building them lists their tests under Wine, so Wine is started first.)
windows-test: windows
	@$(WINE_RUN) --start
	@cmake --build $(WINDOWS_BUILD) -j$(JOBS) && cd $(WINDOWS_BUILD) && \
		ctest --output-on-failure -j$(JOBS); status=$$?; \
		cd $(CURDIR) && $(WINE_RUN) --stop; exit $$status

# Everything CI runs: every test (the crash tests among them), the fuzz smoke, the
# read-back suite and the Windows build's tests under Wine.
check-all: test fuzz-smoke readback windows-test
