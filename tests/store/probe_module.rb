module ProbeModule
  TABLE = {}

  module_function

  def join(*values)
    values.map { |v| v.nil? ? "nil" : v.to_s }.join("|")
  end

  def fail
    raise "failed on purpose"
  end
end
