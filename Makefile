# make run   - install what is missing, build, start the station on its simulated peers
# make test  - install what is missing, build, run every test
# make pictures - remake the screen pictures under assets/
BUILD ?= build
JOBS ?= $(shell nproc)

PYTHON ?= /usr/bin/python3

.PHONY: all deps build run test format clean pictures

all: build

deps:
	@scripts/install-deps

$(BUILD)/Makefile: CMakeLists.txt | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/sim/zibyop-sim --web 127.0.0.1:8080

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The screen pictures under assets/ are made by a program; remake them after changing it.
pictures: deps
	$(PYTHON) tools/make_pictures.py assets

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
