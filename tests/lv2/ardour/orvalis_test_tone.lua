ardour { ["type"] = "dsp", name = "Orvalis Test Tone", category = "Utility", license = "MIT", author = "Kestrane Audio", description = "A tone that follows the transport position" }
function dsp_ioconfig () return { { audio_in = 2, audio_out = 2 } } end
function dsp_run (ins, outs, n_samples)
  local pos = Session:transport_sample ()
  local rate = Session:nominal_sample_rate ()
  local l = outs[1]:array ()
  local r = outs[2]:array ()
  for i = 1, n_samples do
    local t = (pos + i - 1) / rate
    if t < 1.0 then
      l[i] = 0; r[i] = 0
    else
      l[i] = 0.6 * math.sin (2 * math.pi * 220 * t)
      r[i] = 0.4 * math.sin (2 * math.pi * 1375 * t) + 0.3 * math.sin (2 * math.pi * 4100 * t)
    end
  end
end
