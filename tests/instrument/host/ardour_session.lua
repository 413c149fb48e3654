-- One run of Debian's ardour session tool (ardour*-lua) with ZavoVST on the dummy back-end,
-- started by the instrument's host test:
--
--   ardour7-lua ardour_session.lua <mode> <session folder> <report file> [<program> <parameter> <value>]
--
-- mode "create": a new session with one MIDI track playing ZavoVST; reports the parameters,
--   the level before, during and after one note, loads the program, sets the parameter (its index
--   among the plug-in's parameters, a value 0..1), saves, closes, and twice reopens the session in
--   this same process, reports the values again and closes it.
-- mode "reopen": opens the saved session in a new process, reports the values and the level of
--   one note, and closes.
--
-- The report holds one line per finding ("key value ..."), written as the run goes, so a run
-- that dies on the way still tells how far it came. The test reads and judges it.

local mode, folder, reportPath = arg[1], arg[2], arg[3]
local programName, paramIndex, paramValue = arg[4], tonumber (arg[5] or ""), tonumber (arg[6] or "")
local sessionName = "zavo"
local trackName = "ZavoVST"

local report = assert (io.open (reportPath, "a"))
local function say (...)
	report:write (table.concat ({ ... }, " "), "\n")
	report:flush ()
end

local function fail (text)
	say ("error", text)
	report:close ()
	os.exit (1)
end

local function plugin ()
	local route = Session:route_by_name (trackName)
	if route:isnil () then fail ("no track " .. trackName) end
	local proc = route:nth_plugin (0)
	if proc:isnil () then fail ("the track has no plug-in") end
	local insert = proc:to_plugininsert ()
	return route, proc, insert, insert:plugin (0)
end

-- The highest peak of each audio channel of the track's meter (dBFS) over the next ms
-- milliseconds; the meter's MIDI channels come first and are left out.
local function peaks (route, ms)
	local meter = route:peak_meter ()
	local streams = meter:input_streams ()
	local first, count = streams:n_midi (), streams:n_audio ()
	local top = {}
	for c = 1, count do top[c] = -200 end
	for _ = 1, ms / 10 do
		ARDOUR.LuaAPI.usleep (10000)
		for c = 1, count do
			top[c] = math.max (top[c], meter:meter_level (first + c - 1, ARDOUR.MeterType.MeterPeak))
		end
	end
	local text = {}
	for c = 1, count do text[c] = string.format ("%.2f", top[c]) end
	return table.concat (text, " ")
end

-- Note on or off straight into the plug-in.
local function midi (insert, status, note, velocity)
	local parser = ARDOUR.RawMidiParser ()
	parser:process_byte (status)
	parser:process_byte (note)
	if not parser:process_byte (velocity)
		or not insert:write_immediate_event (Evoral.EventType.MIDI_EVENT, parser:buffer_size (), parser:midi_buffer ()) then
		fail ("the note did not reach the plug-in")
	end
end

local function playNote (label)
	local route, _, insert = plugin ()
	say ("level", label, "silence", peaks (route, 600))
	midi (insert, 0x90, 60, 100)
	say ("level", label, "note", peaks (route, 1500))
	midi (insert, 0x80, 60, 0)
	say ("level", label, "release", peaks (route, 1500))
end

local function values (label)
	local _, proc, _, plug = plugin ()
	local text = {}
	for i = 0, plug:parameter_count () - 1 do
		text[#text + 1] = string.format ("%.6f", ARDOUR.LuaAPI.get_processor_param (proc, i, true))
	end
	say ("values", label, table.concat (text, " "))
end

local function close (label)
	collectgarbage ()
	say ("closing", label)
	close_session ()
	say ("closed", label)
end

local function open (label)
	if not load_session (folder, sessionName) then fail ("the session did not open") end
	say ("opened", label)
end

if not AudioEngine:set_backend ("None (Dummy)", "", "") then fail ("no dummy back-end") end
if AudioEngine:start (false) ~= 0 then fail ("the dummy back-end did not start") end
say ("engine", AudioEngine:current_backend_name ())

if mode == "create" then
	if not create_session (folder, sessionName, 48000) then fail ("no session") end
	local info = ARDOUR.LuaAPI.new_plugin_info ("ZavoVST", ARDOUR.PluginType.VST3)
	if info:isnil () then fail ("the host does not know ZavoVST") end
	say ("plugin", info.name, info.creator, info.category, info.n_inputs:n_audio (), info.n_outputs:n_audio (), info.n_inputs:n_midi ())
	local tracks = Session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
		ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2), true, info, nil, nil, 1, trackName,
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	if tracks:size () ~= 1 then fail ("no track") end
	tracks = nil
	info = nil

	do
		local _, proc, _, plug = plugin ()
		say ("count", plug:parameter_count ())
		for i = 0, plug:parameter_count () - 1 do
			say ("name", i, plug:parameter_label (i))
		end

		playNote ("new")

		local preset = plug:preset_by_label (programName)
		if not preset then fail ("no program " .. programName) end
		if not plug:load_preset (preset) then fail ("the program did not load") end
		-- The program reaches the plug-in with the next cycles; the parameter goes after it.
		ARDOUR.LuaAPI.usleep (300000)
		if not ARDOUR.LuaAPI.set_processor_param (proc, paramIndex, paramValue) then fail ("the parameter was not set") end
		ARDOUR.LuaAPI.usleep (300000)
		say ("program", plug:last_preset ().label)
	end
	values ("saved")
	if Session:save_state ("", false, false, false, false, false) ~= 0 then fail ("the session was not saved") end
	say ("saved")
	close ("first")

	for _, label in ipairs ({ "same-process", "same-process-again" }) do
		open (label)
		values (label)
		close (label)
	end
elseif mode == "reopen" then
	open ("new-process")
	values ("new-process")
	playNote ("reopened")
	close ("new-process")
else
	fail ("unknown mode " .. tostring (mode))
end

say ("done")
report:close ()
