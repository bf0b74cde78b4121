# After a run: nothing that its scripts started or switched off goes on. Their
# threads and trace hooks would otherwise run again whenever the program next
# evaluates anything, and the collector would stay off for good.
Thread.list.each { |t| t.kill unless t == Thread.main || t == Thread.current }
Thread.list.each { |t| t.join(0.2) unless t == Thread.main || t == Thread.current }
GC.enable
GC.stress = false
# Hooks that would run inside every later evaluation, the data model's included.
set_trace_func(nil)
if TracePoint.stat.each_value.any? { |hooks, _| hooks > 0 }
  ObjectSpace.each_object(TracePoint) { |t| t.disable if t.enabled? }
end
nil
